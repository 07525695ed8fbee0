// Glyphreel's player: a Player that shows a movie on a canvas at the movie's own timing, the
// look fetched from a game folder's URL or read from a picked folder, and the
// <glyphreel-player> element that any page embeds with one script tag:
//   <script type="module" src="glyphreel-player.js"></script>
//   <glyphreel-player src="fort.cmv" dfdir="df/"></glyphreel-player>
import { openMovie, GlyphreelError, fontFileName, looksZlibWrapped, repairMovie, unwrapMovie } from "./glyphreel.js";

export { openMovie, GlyphreelError, fontFileName };

export const MIN_SPEED = 0.25;
export const MAX_SPEED = 8;
export const SPEEDS = [0.25, 0.5, 1, 2, 4, 8];
const SEEK_STEP_SECONDS = 5;

// ---------------------------------------------------------------------------------------------
// Times as people write them: "83.5" (seconds), "1:23", "1:02:03.5"; "f120" is frame 120.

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

// ---------------------------------------------------------------------------------------------
// The look. The game's text files are read byte for byte, as the plug-in reads them.

async function fetchBytes(url, what) {
  let response;
  try {
    response = await fetch(url);
  } catch (error) {
    throw new GlyphreelLoadError(`cannot fetch ${what} '${url}': ${error.message || error}`);
  }
  if (!response.ok) {
    throw new GlyphreelLoadError(`cannot fetch ${what} '${url}': the server answered ${response.status}`);
  }
  return new Uint8Array(await response.arrayBuffer());
}

// Fetches what may be missing without failing: a game folder need not hold everything when a
// tileset or palette is given, and the core then says what it lacked.
async function fetchIfThere(url) {
  try {
    const response = await fetch(url);
    return response.ok ? new Uint8Array(await response.arrayBuffer()) : null;
  } catch {
    return null;
  }
}

// An error of the page's own (a file it could not fetch or read), not the core's refusal.
export class GlyphreelLoadError extends Error {
  constructor(message) {
    super(message);
    this.name = "GlyphreelLoadError";
  }
}

function folderURL(url, base) {
  const text = String(url);
  return new URL(text.endsWith("/") ? text : text + "/", base);
}

// The look from URLs: `dfdir` a game folder on the server (its data/init/init.txt, the font
// FULLFONT names in data/art/, data/init/colors.txt), `tileset` an image, `colors` a palette.
// What dfdir lacks is left out, so the core's refusal names it. Gives {look, missing: [url]}.
export async function fetchLook({ dfdir, tileset, colors } = {}, base = document.baseURI) {
  const look = {};
  const missing = [];
  if (tileset) look.tileset = await fetchBytes(new URL(tileset, base), "the tileset");
  if (colors) look.colors = await fetchBytes(new URL(colors, base), "the palette");
  if (dfdir) {
    const root = folderURL(dfdir, base);
    const folder = {};
    const want = async (path) => {
      const bytes = await fetchIfThere(new URL(path, root));
      if (bytes) folder[path] = bytes;
      else missing.push(new URL(path, root).href);
      return bytes;
    };
    const init = await want("data/init/init.txt");
    if (init && !tileset) {
      const fonts = new Map();
      const fetchFont = async (name) => {
        if (!fonts.has(name)) fonts.set(name, await fetchIfThere(new URL("data/art/" + encodePath(name), root)));
        return fonts.get(name);
      };
      const name = await fontFileName(init, async (candidate) => (await fetchFont(candidate)) !== null);
      if (name) {
        const font = await fetchFont(name);
        if (font) folder["data/art/" + name] = font;
        else missing.push(new URL("data/art/" + encodePath(name), root).href);
      }
    }
    if (!colors) await want("data/init/colors.txt");
    look.gameFolder = folder;
  }
  return { look, missing };
}

function encodePath(name) {
  return name.split("/").map(encodeURIComponent).join("/");
}

// The look from a picked or dropped game folder: `files` are [{path, file}] with paths as the
// folder gives them ("Dwarf Fortress/data/init/init.txt"), the folder itself or one above it.
// Only the files the plug-in would read are read.
export async function lookFromFolder(files) {
  const byPath = new Map(files.map(({ path, file }) => [path.replace(/\\/g, "/").replace(/^\/+/, ""), file]));
  let prefix = null;
  for (const path of byPath.keys()) {
    if (path === "data/init/init.txt" || path.endsWith("/data/init/init.txt")) {
      const candidate = path.slice(0, path.length - "data/init/init.txt".length);
      if (prefix === null || candidate.length < prefix.length) prefix = candidate;
    }
  }
  if (prefix === null) {
    throw new GlyphreelLoadError(
      "the folder holds no data/init/init.txt: pick the game's own folder, the one with data/ in it");
  }
  const read = async (path) => new Uint8Array(await byPath.get(prefix + path).arrayBuffer());
  const folder = { "data/init/init.txt": await read("data/init/init.txt") };
  if (byPath.has(prefix + "data/init/colors.txt")) folder["data/init/colors.txt"] = await read("data/init/colors.txt");
  const name = await fontFileName(folder["data/init/init.txt"], (candidate) =>
    byPath.has(prefix + "data/art/" + candidate));
  if (name && byPath.has(prefix + "data/art/" + name)) folder["data/art/" + name] = await read("data/art/" + name);
  return { gameFolder: folder };
}

// The files of a folder dropped on the page, walked through the entries the browser gives;
// only the way down to data/init and data/art is walked, as a game folder holds thousands.
export async function filesFromDroppedEntry(entry) {
  const files = [];
  const readAll = (reader) =>
    new Promise((resolve, reject) => {
      const all = [];
      const next = () =>
        reader.readEntries((batch) => {
          if (batch.length === 0) resolve(all);
          else {
            all.push(...batch);
            next();
          }
        }, reject);
      next();
    });
  const walk = async (item, path, depth) => {
    if (item.isFile) {
      const file = await new Promise((resolve, reject) => item.file(resolve, reject));
      files.push({ path, file });
      return;
    }
    const parts = path.split("/");
    const name = parts[parts.length - 1];
    const parent = parts[parts.length - 2];
    const onTheWay = depth <= 1 || name === "data" || (parent === "data" && (name === "init" || name === "art"));
    if (!onTheWay) return;
    for (const child of await readAll(item.createReader())) {
      await walk(child, path + "/" + child.name, depth + 1);
    }
  };
  await walk(entry, entry.name, 0);
  return files;
}

// ---------------------------------------------------------------------------------------------
// Opening a recording as the command would: a zlib-wrapped movie is unwrapped first, and one
// the core refuses as cut off or damaged is offered as what `glyphreel repair` keeps of it.

// Whether the movie is wrapped whole in one zlib stream, at any level: the core's answer.
export function isZlibWrapped(bytes) {
  return looksZlibWrapped(bytes);
}

// Gives {movie, bytes, notices} or, for a movie that repair would mend, {repair: {framesKept,
// dropped, bytes}, error}; the core's other refusals are thrown as they are.
export async function openRecording(bytes, look, name = "movie.cmv") {
  const notices = [];
  if (await looksZlibWrapped(bytes)) {
    const plain = await unwrapMovie(bytes, name);
    notices.push(
      `${name} was wrapped whole in one zlib stream (as 'glyphreel unwrap' takes it); ` +
        `it was unwrapped here from ${bytes.length} to ${plain.length} bytes`);
    bytes = plain;
  }
  try {
    return { movie: await openMovie(bytes, look, { name }), bytes, notices };
  } catch (error) {
    if (!error.mendedByRepair) throw error;
    let repair;
    try {
      repair = await repairMovie(bytes, name);
    } catch (repairError) {
      throw new GlyphreelError(`${error.message}\n${repairError.message}`);
    }
    // Repair finding nothing to mend would only give the same movie, and the same refusal.
    if (repair.intact) throw error;
    return { repair, error, bytes, notices };
  }
}

// The grid of a movie the core accepted: both kinds keep columns and rows in words 1 and 2.
export function movieGrid(bytes) {
  if (bytes.length < 12) return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return { columns: view.getInt32(4, true), rows: view.getInt32(8, true) };
}

// ---------------------------------------------------------------------------------------------
// The Player: shows frame floor(t * fps) of the movie at media time t. Its position is kept in
// frames, so seeking to a frame is exact; playing moves it by the time between two screen
// refreshes times the speed, so each refresh shows the frame current then, whatever the rates.
// Events: loadedmetadata, play, pause, timeupdate (a new frame shown), seeked, ended,
// ratechange, loopchange.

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
    this._playing = false;
    this._request = 0;
    this._lastTick = null;
    this._tick = this._tick.bind(this);
  }

  get movie() {
    return this._movie;
  }

  // Takes a movie from openMovie; the one before is closed.
  setMovie(movie) {
    this.pause();
    if (this._movie && this._movie !== movie) this._movie.close();
    this._movie = movie;
    this.canvas.width = movie.width;
    this.canvas.height = movie.height;
    this._image = new ImageData(movie.width, movie.height);
    this._position = 0;
    this._shown = -1;
    this._show();
    this.dispatchEvent(new Event("loadedmetadata"));
  }

  close() {
    this.pause();
    if (this._movie) this._movie.close();
    this._movie = null;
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

  _change(field, value, type) {
    if (this[field] === value) return;
    this[field] = value;
    this.dispatchEvent(new Event(type));
  }

  play() {
    if (!this._movie || this._playing) return;
    if (this._position >= this.frames) this._position = 0;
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
      if (this._loop && this.frames > 0) {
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

  _show() {
    const frame = this.currentFrame;
    if (!this._movie || frame === this._shown) return;
    this._movie.drawFrame(frame, this._image.data);
    this._context.putImageData(this._image, 0, 0);
    this._shown = frame;
    this.dispatchEvent(new Event("timeupdate"));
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
  ["+ -", "zoom in / out"],
];

// ---------------------------------------------------------------------------------------------
// <glyphreel-player>: src, dfdir, tileset, colors (URLs, relative to the page); autoplay, loop
// (present or absent); speed (0.25 to 8); start and poster (times as parseTime takes them: the
// place playing starts, the frame shown before it does); zoom ("fit", the default, fills the
// element's width; or a whole number of screen pixels per movie pixel); controls="off" hides
// the controls.

const STYLE = `
:host { display: block; position: relative; background: #000; color: #ddd; font: 13px/1.4 system-ui, sans-serif; }
:host([hidden]) { display: none; }
.frame { position: relative; outline: none; overflow: auto; text-align: center; }
canvas { display: block; margin: 0 auto; image-rendering: pixelated; image-rendering: crisp-edges; }
canvas.fit { width: 100%; height: auto; }
:host(:fullscreen) .frame, .frame:fullscreen { display: flex; align-items: center; justify-content: center; height: 100vh; background: #000; }
.frame:fullscreen canvas { width: 100% !important; height: 100% !important; object-fit: contain; }
.message { padding: 1.5em; white-space: pre-wrap; text-align: left; background: #201010; color: #fcc; }
.message.info { background: #102010; color: #cfc; }
.message[hidden], canvas[hidden] { display: none; }
.message button { margin-top: .8em; font: inherit; }
.controls { display: flex; flex-wrap: wrap; gap: .5em; align-items: center; padding: .3em .5em; background: #181818; }
.controls[hidden] { display: none; }
.controls input[type=range] { flex: 1 1 12em; min-width: 8em; }
.controls button, .controls select { font: inherit; background: #333; color: #eee; border: 1px solid #555; border-radius: 3px; }
.time { font-variant-numeric: tabular-nums; white-space: nowrap; }
.seekbar { flex: 1 1 12em; min-width: 8em; position: relative; display: flex; }
.seekbar input { flex: 1 1 auto; }
.markers { position: absolute; inset: 0 8px; pointer-events: none; }
.markers span { position: absolute; top: 0; bottom: 0; width: 2px; background: #fc3; opacity: .8; }
`;

const TEMPLATE = `
<style>${STYLE}</style>
<div class="frame" tabindex="0">
  <canvas hidden></canvas>
  <div class="message info" role="status">Loading…</div>
</div>
<div class="controls" part="controls">
  <button class="play" title="play / pause (space)">▶</button>
  <span class="seekbar"><input class="seek" type="range" min="0" max="0" step="1" value="0" aria-label="position (frame)"><span class="markers" part="markers"></span></span>
  <span class="time"></span>
  <select class="speed" title="speed ([ and ])" aria-label="speed">${SPEEDS.map((s) => `<option value="${s}">${s}x</option>`).join("")}</select>
  <label title="loop (l)"><input class="loop" type="checkbox"> loop</label>
  <select class="zoom" title="zoom (+ and -)" aria-label="zoom"><option value="fit">fit</option>${[1, 2, 3, 4, 6, 8].map((z) => `<option value="${z}">${z}x</option>`).join("")}</select>
  <button class="full" title="full screen (f)">full screen</button>
</div>`;

const ATTRIBUTES = ["src", "dfdir", "tileset", "colors", "autoplay", "loop", "speed", "start", "poster", "zoom", "controls"];
const PLAYER_EVENTS = ["loadedmetadata", "play", "pause", "timeupdate", "seeked", "ended", "ratechange", "loopchange"];

export class GlyphreelPlayerElement extends HTMLElement {
  static get observedAttributes() {
    return ATTRIBUTES;
  }

  constructor() {
    super();
    const root = this.attachShadow({ mode: "open" });
    root.innerHTML = TEMPLATE;
    const $ = (selector) => root.querySelector(selector);
    this._ui = {
      frame: $(".frame"), canvas: $("canvas"), message: $(".message"), controls: $(".controls"),
      play: $(".play"), seek: $(".seek"), time: $(".time"), speed: $(".speed"), loop: $(".loop"),
      zoom: $(".zoom"), full: $(".full"), markers: $(".markers"),
    };
    this.player = new Player(this._ui.canvas);
    for (const type of PLAYER_EVENTS) {
      this.player.addEventListener(type, () => {
        this._refresh();
        this.dispatchEvent(new Event(type));
      });
    }
    this._loadCount = 0;
    this._grid = null;
    this._notices = [];
    const ui = this._ui;
    ui.play.addEventListener("click", () => this.player.toggle());
    ui.seek.addEventListener("input", () => this.player.seekFrame(Number(ui.seek.value)));
    ui.speed.addEventListener("change", () => (this.player.speed = Number(ui.speed.value)));
    ui.loop.addEventListener("change", () => (this.player.loop = ui.loop.checked));
    ui.zoom.addEventListener("change", () => this.setAttribute("zoom", ui.zoom.value));
    ui.full.addEventListener("click", () => this.toggleFullscreen());
    ui.frame.addEventListener("keydown", (event) => {
      if (this.handleKey(event)) event.preventDefault();
    });
    ui.canvas.addEventListener("click", () => {
      ui.frame.focus();
      this.player.toggle();
    });
  }

  connectedCallback() {
    if (!this._resizes && typeof ResizeObserver !== "undefined") {
      this._resizes = new ResizeObserver(() => {
        if (this._zoom === "fit") this._fit();
      });
      this._resizes.observe(this._ui.frame);
    }
    this._applyOptions();
    if (this.getAttribute("src") && !this._started) this._loadFromAttributes();
    else if (!this.player.movie && !this.getAttribute("src")) this.showMessage("No movie given yet.", "info");
  }

  disconnectedCallback() {
    this.player.pause();
  }

  attributeChangedCallback(name, before, after) {
    if (before === after) return;
    if (["src", "dfdir", "tileset", "colors"].includes(name)) {
      if (this.isConnected && this.getAttribute("src")) this._loadFromAttributes();
    } else {
      this._applyOptions([name]);
    }
  }

  get movie() {
    return this.player.movie;
  }
  get grid() {
    return this._grid;
  }
  get notices() {
    return this._notices;
  }

  play() {
    this.player.play();
  }
  pause() {
    this.player.pause();
  }
  seek(seconds) {
    this.player.seek(seconds);
  }

  // The moments `text` was on the screen ({ ignoreCase, limit }), in movie order: objects with
  // frame, lastFrame, time, row, column and line.
  async find(text, options = {}) {
    if (!this.player.movie) throw new Error("no movie is open");
    return this.player.movie.find(text, options);
  }

  // The shown frame's text, rows ending "\n"; with `cells` ({ column, row, columns, rows }) only
  // that rectangle of it.
  frameText(cells = null) {
    if (!this.player.movie || this.player.frames === 0) return "";
    const rows = this.player.movie.frameText(this.player.currentFrame).split("\n").slice(0, -1);
    if (!cells) return rows.map((row) => row + "\n").join("");
    return rows
      .slice(cells.row, cells.row + cells.rows)
      .map((row) => Array.from(row).slice(cells.column, cells.column + cells.columns).join("") + "\n")
      .join("");
  }

  // The cell of the movie's grid under a point of the page (clientX, clientY), or null.
  cellAt(x, y) {
    const box = this._ui.canvas.getBoundingClientRect();
    if (!this._grid || box.width === 0 || box.height === 0) return null;
    const column = Math.floor(((x - box.left) / box.width) * this._grid.columns);
    const row = Math.floor(((y - box.top) / box.height) * this._grid.rows);
    if (column < 0 || row < 0 || column >= this._grid.columns || row >= this._grid.rows) return null;
    return { column, row };
  }

  // Marks the hits' first frames on the seek bar (none: clears them).
  showHits(hits = []) {
    const frames = Math.max(1, this.player.frames - 1);
    this._ui.markers.replaceChildren(
      ...hits.map((hit) => {
        const mark = document.createElement("span");
        mark.style.left = `${(100 * hit.frame) / frames}%`;
        mark.title = `${formatTime(hit.time)} · frame ${hit.frame}`;
        return mark;
      }),
    );
  }

  // The options of `names` (all by default), so that changing one keeps what the viewer set of
  // the others.
  _applyOptions(names = ["loop", "speed", "zoom"]) {
    const player = this.player;
    if (names.includes("loop")) player.loop = this.hasAttribute("loop");
    if (names.includes("speed") && this.hasAttribute("speed")) player.speed = this.getAttribute("speed");
    this._ui.controls.hidden = /^(off|false|no|none|0)$/i.test(this.getAttribute("controls") ?? "");
    const zoom = this.getAttribute("zoom") || "fit";
    const canvas = this._ui.canvas;
    const times = Math.max(1, Math.min(16, Math.floor(Number(zoom)) || 1));
    if (zoom === "fit" || !Number.isFinite(Number(zoom))) {
      this._fit();
    } else if (player.movie) {
      canvas.classList.remove("fit");
      canvas.style.width = player.movie.width * times + "px";
      canvas.style.height = player.movie.height * times + "px";
    }
    this._zoom = zoom === "fit" ? "fit" : String(times);
    this._refresh();
  }

  // Fit: the largest whole zoom the element's width takes, so pixels stay square and crisp;
  // a movie wider than the element is shrunk to its width.
  _fit() {
    const canvas = this._ui.canvas;
    const movie = this.player.movie;
    const width = this._ui.frame.clientWidth;
    const times = movie && width > 0 ? Math.floor(width / movie.width) : 0;
    if (times >= 1) {
      canvas.classList.remove("fit");
      canvas.style.width = movie.width * times + "px";
      canvas.style.height = movie.height * times + "px";
    } else {
      canvas.classList.add("fit");
      canvas.style.width = canvas.style.height = "";
    }
  }

  _zoomBy(direction) {
    const steps = ["fit", "1", "2", "3", "4", "6", "8"];
    const at = steps.indexOf(this._zoom);
    this.setAttribute("zoom", steps[Math.min(steps.length - 1, Math.max(0, (at < 0 ? 1 : at) + direction))]);
  }

  toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else this._ui.frame.requestFullscreen?.().catch((error) => this._notice(`full screen refused: ${error.message}`));
  }

  handleKey(event) {
    if (!this.player.movie) return false;
    return this.player.handleKey(event, { fullscreen: () => this.toggleFullscreen(), zoom: (d) => this._zoomBy(d) });
  }

  focus() {
    this._ui.frame.focus();
  }

  // A message in place of the picture: kind "error" (the default) or "info".
  showMessage(text, kind = "error", action = null) {
    const message = this._ui.message;
    message.textContent = text;
    message.className = "message " + kind;
    message.hidden = false;
    if (action) {
      const button = document.createElement("button");
      button.textContent = action.label;
      button.addEventListener("click", action.run);
      message.append(document.createElement("br"), button);
    }
    this._ui.canvas.hidden = kind === "error" || !this.player.movie;
  }

  _notice(text) {
    this._notices.push(text);
    this.dispatchEvent(new CustomEvent("notice", { detail: text }));
  }

  _fail(error) {
    const text = error && error.message ? error.message : String(error);
    this.showMessage(text, "error");
    this.dispatchEvent(new CustomEvent("error", { detail: text }));
  }

  async _loadFromAttributes() {
    this._started = true;
    const count = ++this._loadCount;
    this.showMessage("Loading…", "info");
    try {
      const src = new URL(this.getAttribute("src"), document.baseURI);
      const [bytes, { look, missing }] = await Promise.all([
        fetchBytes(src, "the movie"),
        fetchLook({ dfdir: this.getAttribute("dfdir"), tileset: this.getAttribute("tileset"), colors: this.getAttribute("colors") }),
      ]);
      if (count !== this._loadCount) return;
      const name = decodeURIComponent(src.pathname.split("/").pop() || "movie.cmv");
      await this.openBytes(bytes, name, look, missing);
    } catch (error) {
      if (count === this._loadCount) this._fail(error);
    }
  }

  // Opens a recording the page holds; `missing` lists game-folder URLs that were not there,
  // told beside the core's refusal that they most likely caused.
  async openBytes(bytes, name, look = {}, missing = []) {
    const count = ++this._loadCount;
    this._started = true;
    this.player.close();
    this._notices = [];
    this.showMessage(`Opening ${name}…`, "info");
    let opened;
    try {
      opened = await openRecording(bytes, look, name);
    } catch (error) {
      if (count !== this._loadCount) return;
      const note = missing.length ? `\n(not found: ${missing.join(", ")})` : "";
      this._fail(new Error((error.message || String(error)) + note));
      return;
    }
    if (count !== this._loadCount) {
      opened.movie?.close();
      return;
    }
    opened.notices.forEach((text) => this._notice(text));
    if (opened.repair) {
      const { repair } = opened;
      const text = `${opened.error.message}\n\n'glyphreel repair' would keep ${repair.framesKept} whole ` +
        `frame${repair.framesKept === 1 ? "" : "s"}:\n` + repair.dropped.map((line) => "  - " + line).join("\n");
      this.showMessage(text, "error", {
        label: `Play the ${repair.framesKept} whole frame${repair.framesKept === 1 ? "" : "s"}`,
        run: () => this._openRepaired(repair, name, look),
      });
      this.dispatchEvent(new CustomEvent("repairable", { detail: repair }));
      return;
    }
    this._show(opened.movie, opened.bytes);
  }

  async _openRepaired(repair, name, look) {
    try {
      const movie = await openMovie(repair.bytes, look, { name });
      this._notice(`playing the ${repair.framesKept} whole frames 'glyphreel repair' keeps of ${name}`);
      this._show(movie, repair.bytes);
    } catch (error) {
      this._fail(error);
    }
  }

  _show(movie, bytes) {
    if (this._posterOnce) this.player.removeEventListener("play", this._posterOnce);
    this._posterOnce = null;
    this._grid = movieGrid(bytes);
    this._bytes = bytes;
    this.showHits();
    this.player.setMovie(movie);
    this._ui.message.hidden = true;
    this._ui.canvas.hidden = false;
    this._applyOptions(["zoom"]);
    const start = parseTime(this.getAttribute("start"));
    const poster = parseTime(this.getAttribute("poster"));
    const place = (time) => (time.frame !== undefined ? this.player.seekFrame(time.frame) : this.player.seek(time.seconds));
    if (this.hasAttribute("autoplay")) {
      if (start) place(start);
      this.player.play();
    } else if (poster) {
      place(poster);
      // Play then starts where `start` says, or at the beginning.
      const once = () => {
        this.player.removeEventListener("play", once);
        if (start) place(start);
        else this.player.seekFrame(0);
      };
      this._posterOnce = once;
      this.player.addEventListener("play", once);
    } else if (start) {
      place(start);
    }
  }

  _refresh() {
    const ui = this._ui;
    const player = this.player;
    ui.play.textContent = player.paused ? "▶" : "❚❚";
    ui.seek.max = String(Math.max(0, player.frames - 1));
    ui.seek.value = String(player.currentFrame);
    ui.time.textContent = player.movie
      ? `${formatTime(player.currentTime)} / ${formatTime(player.duration)} · frame ${player.currentFrame} / ${player.frames}`
      : "";
    ui.speed.value = String(SPEEDS.includes(player.speed) ? player.speed : 1);
    if (!SPEEDS.includes(player.speed)) {
      let custom = ui.speed.querySelector("option.custom");
      if (!custom) {
        custom = document.createElement("option");
        custom.className = "custom";
        ui.speed.append(custom);
      }
      custom.value = String(player.speed);
      custom.textContent = `${player.speed}x`;
      ui.speed.value = custom.value;
    }
    ui.loop.checked = player.loop;
    ui.zoom.value = this._zoom || "fit";
  }
}

if (typeof customElements !== "undefined" && !customElements.get("glyphreel-player")) {
  customElements.define("glyphreel-player", GlyphreelPlayerElement);
}
