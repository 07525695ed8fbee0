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


// What a value that cannot be used is told with: the value as given and what would be taken.
// Each gives null for a value that can be used.
export function timeProblem(label, text) {
  return parseTime(text) ? null : `${label}=${String(text)}: give a time or frame, as 1:23, 83.5 or f120`;
}

export function speedProblem(label, text) {
  const value = Number(String(text ?? "").trim().replace(/x$/i, ""));
  return String(text ?? "").trim() !== "" && Number.isFinite(value) && value >= MIN_SPEED && value <= MAX_SPEED
    ? null
    : `${label}=${String(text)}: give a speed from ${MIN_SPEED} to ${MAX_SPEED}, as 0.5, 1 or 2`;
}

// Zooms: "fit" (the picture as large as the element's box takes it whole), "fit-width",
// "fit-height", or a whole number of screen pixels per movie pixel, 1 to 16.
export const FITS = ["fit", "fit-width", "fit-height"];
export const MAX_ZOOM = 16;

export function parseZoom(text) {
  const value = String(text ?? "").trim().toLowerCase();
  if (FITS.includes(value)) return value;
  if (/^\d+x?$/.test(value)) {
    const times = parseInt(value, 10);
    if (times >= 1 && times <= MAX_ZOOM) return String(times);
  }
  return null;
}

export function zoomProblem(label, text) {
  return parseZoom(text) ? null : `${label}=${String(text)}: give fit, fit-width, fit-height or a whole zoom from 1 to ${MAX_ZOOM}`;
}

// Markers as a page writes them: "0:10 Siege, 1:30 The flood" (a time, as parseTime takes it,
// then the marker's words). Gives {markers: [{time, label}], problems: [text]}, a problem for
// each part that is no marker.
export function parseMarkers(text, label = "markers") {
  const markers = [];
  const problems = [];
  for (const part of String(text ?? "").split(",")) {
    const item = part.trim();
    if (item === "") continue;
    const [, when, words = ""] = /^(\S+)\s*(.*)$/.exec(item);
    const time = parseTime(when);
    if (time) markers.push({ time, label: words.trim() });
    else problems.push(`${label}: '${item}' is no marker: give a time and its words, as "0:10 Siege, 1:30 The flood"`);
  }
  return { markers, problems };
}
