// Times as people write them: "83.5" (seconds), "1:23", "1:02:03.5"; "f120" is frame 120; and
// the speeds the player takes.
export const MIN_SPEED = 0.25;
export const MAX_SPEED = 8;
export const SPEEDS = [0.25, 0.5, 1, 2, 4, 8];

export function parseTime(text) {
  const value = String(text ?? "").trim();
  let match = /^f(\d+)$/i.exec(value);
  if (match) return { frame: Number(match[1]) };
  match = /^(?:(?:(\d+):)?(\d+):)?(\d+(?:\.\d*)?)$/.exec(value);
  if (!match) return null;
  const [hours, minutes, seconds] = [match[1], match[2], match[3]].map((part) => Number(part || 0));
  if (match[2] !== undefined && seconds >= 60) return null;
  if (match[1] !== undefined && minutes >= 60) return null;
  return { seconds: hours * 3600 + minutes * 60 + seconds };
}

export function formatTime(seconds) {
  const total = Math.max(0, seconds);
  const minutes = Math.floor(total / 60);
  const rest = (total - minutes * 60).toFixed(2).padStart(5, "0");
  return minutes >= 60
    ? `${Math.floor(minutes / 60)}:${String(minutes % 60).padStart(2, "0")}:${rest}`
    : `${minutes}:${rest}`;
}

export function clampSpeed(speed) {
  const value = Number(speed);
  if (!Number.isFinite(value) || value <= 0) return 1;
  return Math.min(MAX_SPEED, Math.max(MIN_SPEED, value));
}

