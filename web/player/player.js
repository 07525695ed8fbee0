// The Player: shows frame floor(t * fps) of the movie at media time t. Its position is kept in
// frames, so seeking to a frame is exact; playing moves it by the time between two screen
// refreshes times the speed, so each refresh shows the frame current then, whatever the rates.
// Events: loadedmetadata, play, pause, timeupdate (a new frame shown), seeked, ended,
// ratechange, loopchange, marker (a marker's frame reached: detail {index, frame, label}).
// The movie may be one opened here (openMovie) or in a worker (openInWorker), whose frames come
// later: the canvas shows a frame once it is drawn, and `shownFrame` says which.
import { GlyphreelError } from "./glyphreel.js";
import { canvasRefusal } from "./picture-limits.js";
import { SPEEDS, clampSpeed } from "./time-values.js";

const SEEK_STEP_SECONDS = 5;

export class Player extends EventTarget {
  constructor(canvas) {
    super();
    this.canvas = canvas;
    this._context = canvas.getContext("2d");
    this._movie = null;
    this._image = null;
    this._position = 0;
    this._shown = -1;
    this._speed = 1;
    this._loop = false;
    this._loopCount = Infinity;
    this._played = 1;
    this._markers = [];
    this._markerAt = -1;
    this._playing = false;
    this._request = 0;
    this._lastTick = null;
    this._tick = this._tick.bind(this);
  }

  get movie() {
    return this._movie;
  }

  // Takes a movie from openMovie or openInWorker; the one before is closed. A picture beyond
  // what the canvas takes is refused here, in words, before anything is drawn.
  setMovie(movie) {
    this.pause();
    const refusal = canvasRefusal(movie.width, movie.height);
    if (refusal) throw new GlyphreelError(refusal);
    if (this._movie && this._movie !== movie) this._movie.close();
    this._movie = movie;
    this.canvas.width = movie.width;
    this.canvas.height = movie.height;
    this._image = movie.frameImage ? null : new ImageData(movie.width, movie.height);
    this._position = 0;
    this._shown = -1;
    this._drawing = false;
    this._played = 1;
    this._markerAt = -1;
    this._show();
    this.dispatchEvent(new Event("loadedmetadata"));
  }

  close() {
    this.pause();
    if (this._movie) this._movie.close();
    this._movie = null;
    this._shown = -1;
  }

  get frames() {
    return this._movie ? this._movie.frames : 0;
  }
  get fps() {
    return this._movie ? this._movie.fpsNumerator / this._movie.fpsDenominator : 0;
  }
  get duration() {
    return this._movie ? (this.frames * this._movie.fpsDenominator) / this._movie.fpsNumerator : 0;
  }
  get currentFrame() {
    return Math.min(Math.max(this.frames - 1, 0), Math.floor(this._position));
  }
  get currentTime() {
    return this._movie ? (this._position * this._movie.fpsDenominator) / this._movie.fpsNumerator : 0;
  }
  get paused() {
    return !this._playing;
  }
  get ended() {
    return this._movie !== null && this._position >= this.frames;
  }

  get speed() {
    return this._speed;
  }
  set speed(value) {
    this._change("_speed", clampSpeed(value), "ratechange");
  }

  get loop() {
    return this._loop;
  }
  set loop(value) {
    this._change("_loop", Boolean(value), "loopchange");
  }

  // How many times a looping movie plays in all (Infinity: until paused).
  get loopCount() {
    return this._loopCount;
  }
  set loopCount(value) {
    const count = Number(value);
    this._change("_loopCount", count >= 1 ? Math.floor(count) : Infinity, "loopchange");
  }

  // Places in the movie people named: [{frame, label}] in frame order.
  get markers() {
    return this._markers;
  }
  set markers(list) {
    this._markers = [...(list ?? [])]
      .map(({ frame, label }) => ({ frame: Math.max(0, Math.floor(Number(frame) || 0)), label: String(label ?? "") }))
      .sort((a, b) => a.frame - b.frame);
    this._markerAt = -1;
  }

  // Jumps to the next marker after the current frame (direction 1) or the one before it (-1;
  // within the first second after a marker, the one before that, as a chapter's "back" does).
  jumpToMarker(direction) {
    if (!this._movie || this._markers.length === 0) return false;
    const here = this.currentFrame;
    const grace = Math.round(this.fps);
    const target = direction > 0
      ? this._markers.find((m) => m.frame > here)
      : [...this._markers].reverse().find((m) => m.frame < here - (this._playing ? grace : 0));
    if (!target) return false;
    this.seekFrame(target.frame);
    return true;
  }

  _change(field, value, type) {
    if (this[field] === value) return;
    this[field] = value;
    this.dispatchEvent(new Event(type));
  }

  play() {
    if (!this._movie || this._playing) return;
    if (this._position >= this.frames) this._position = 0;
    if (this._position === 0) this._played = 1;
    this._playing = true;
    this._lastTick = null;
    this._request = requestAnimationFrame(this._tick);
    this.dispatchEvent(new Event("play"));
  }

  pause() {
    if (!this._playing) return;
    this._playing = false;
    cancelAnimationFrame(this._request);
    this.dispatchEvent(new Event("pause"));
  }

  toggle() {
    if (this._playing) this.pause();
    else this.play();
  }

  seek(seconds) {
    if (!this._movie) return;
    this.seekFrame((Number(seconds) * this._movie.fpsNumerator) / this._movie.fpsDenominator, true);
  }

  // `fraction` keeps a position between two frames (a seek by time); a frame number lands on it.
  seekFrame(frame, fraction = false) {
    if (!this._movie) return;
    const value = Number(frame);
    const position = Number.isFinite(value) ? (fraction ? value : Math.floor(value)) : 0;
    this._position = Math.min(Math.max(position, 0), Math.max(this.frames - 1, 0) + (fraction ? 0.999999 : 0));
    this._lastTick = null;
    this._show();
    this.dispatchEvent(new Event("seeked"));
  }

  // One frame on or back, paused, as a frame step is looked at still.
  step(frames = 1) {
    this.pause();
    this.seekFrame(this.currentFrame + frames);
  }

  _tick(now) {
    if (!this._playing) return;
    if (this._lastTick !== null) {
      this._position += (((now - this._lastTick) / 1000) * this._speed * this._movie.fpsNumerator) /
        this._movie.fpsDenominator;
    }
    this._lastTick = now;
    if (this._position >= this.frames) {
      if (this._loop && this.frames > 0 && this._played < this._loopCount) {
        this._played += Math.floor(this._position / this.frames);
        this._position %= this.frames;
      } else {
        this._position = this.frames;
        this._show();
        this._playing = false;
        this.dispatchEvent(new Event("pause"));
        this.dispatchEvent(new Event("ended"));
        return;
      }
    }
    this._show();
    this._request = requestAnimationFrame(this._tick);
  }

  // The frame on the canvas (-1 before the first is drawn).
  get shownFrame() {
    return this._shown;
  }

  _show() {
    const frame = this.currentFrame;
    if (!this._movie || frame === this._shown) return;
    if (!this._movie.frameImage) {
      this._movie.drawFrame(frame, this._image.data);
      this._context.putImageData(this._image, 0, 0);
      this._shownNow(frame);
      return;
    }
    // One frame drawn at a time; the one current when it comes back is asked for next, so a
    // slow draw skips frames instead of queueing them.
    if (this._drawing) return;
    this._drawing = true;
    const movie = this._movie;
    movie.frameImage(frame).then(
      (image) => {
        if (movie !== this._movie) return;
        this._context.putImageData(image, 0, 0);
        movie.release(image);
        this._drawing = false;
        this._shownNow(frame);
        this._show();
      },
      (error) => {
        if (movie !== this._movie) return;
        this._drawing = false;
        this.dispatchEvent(new CustomEvent("error", { detail: error.message || String(error) }));
      },
    );
  }

  _shownNow(frame) {
    this._shown = frame;
    this.dispatchEvent(new Event("timeupdate"));
    let at = -1;
    while (at + 1 < this._markers.length && this._markers[at + 1].frame <= frame) at++;
    if (at !== this._markerAt) {
      this._markerAt = at;
      if (at >= 0) this.dispatchEvent(new CustomEvent("marker", { detail: { index: at, ...this._markers[at] } }));
    }
  }

  // The shortcuts of the page and the element; true when the key was one of them.
  handleKey(event, { fullscreen, zoom } = {}) {
    if (event.ctrlKey || event.metaKey || event.altKey) return false;
    const key = event.key;
    if (key === " " || key === "k") this.toggle();
    else if (key === "ArrowLeft") this.seek(this.currentTime - SEEK_STEP_SECONDS);
    else if (key === "ArrowRight") this.seek(this.currentTime + SEEK_STEP_SECONDS);
    else if (key === "," ) this.step(-1);
    else if (key === ".") this.step(1);
    else if (key === "Home") this.seekFrame(0);
    else if (key === "End") this.seekFrame(this.frames - 1);
    else if (/^[0-9]$/.test(key)) this.seekFrame(Math.floor((this.frames * Number(key)) / 10));
    else if (key === "[" || key === "<") this.speed = SPEEDS[Math.max(0, speedIndex(this._speed) - 1)];
    else if (key === "]" || key === ">") this.speed = SPEEDS[Math.min(SPEEDS.length - 1, speedIndex(this._speed) + 1)];
    else if (key === "=") this.speed = 1;
    else if (key === "l") this.loop = !this._loop;
    else if (key === "m" || key === "PageDown") this.jumpToMarker(1);
    else if (key === "M" || key === "PageUp") this.jumpToMarker(-1);
    else if (key === "f" && fullscreen) fullscreen();
    else if ((key === "+" || key === "-") && zoom) zoom(key === "+" ? 1 : -1);
    else return false;
    return true;
  }
}

function speedIndex(speed) {
  let best = 0;
  SPEEDS.forEach((value, index) => {
    if (Math.abs(Math.log(value / speed)) < Math.abs(Math.log(SPEEDS[best] / speed))) best = index;
  });
  return best;
}

export const SHORTCUTS = [
  ["space, k", "play / pause"],
  ["f", "full screen"],
  ["← →", `back / on ${SEEK_STEP_SECONDS} seconds`],
  [", .", "one frame back / on (pauses)"],
  ["0 – 9", "jump to 0 % – 90 % of the movie"],
  ["Home End", "first / last frame"],
  ["[ ] (or < >)", "slower / faster (0.25x – 8x)"],
  ["=", "normal speed"],
  ["l", "loop on / off"],
  ["m M (or PageDown PageUp)", "next / previous marker"],
  ["+ -", "zoom in / out"],
];

