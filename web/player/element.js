// <glyphreel-player>: src, dfdir, tileset, colors (URLs, relative to the page); autoplay;
// loop (present: for ever; a number: plays that many times); speed (0.25 to 8); start and
// poster (times as parseTime takes them: the place playing starts, the frame shown before it
// does); zoom ("fit", the default: the whole picture as large as the element's box takes it;
// "fit-width", "fit-height", or a whole number of screen pixels per movie pixel); markers
// ("0:10 Siege, 1:30 The flood"); preload ("none": nothing fetched until play; "metadata" and
// "auto", the default, open at once); controls="off" hides the controls. Each takes effect when
// set, before or after the movie is open; a value that cannot be used is said in a notice.
import { SPEEDS, formatTime, parseMarkers, parseTime, parseZoom, speedProblem, timeProblem, zoomProblem } from "./time-values.js";
import { Player } from "./player.js";
import { openInWorker } from "./worker-movie.js";
import { pictureScale, scaling } from "./picture-fit.js";
import { TEMPLATE, ZOOM_STEPS } from "./element-face.js";

const LOADING = ["src", "dfdir", "tileset", "colors"];
const OPTIONS = ["autoplay", "loop", "speed", "start", "poster", "zoom", "controls", "markers", "preload"];
const PLAYER_EVENTS = ["loadedmetadata", "play", "pause", "timeupdate", "seeked", "ended", "ratechange", "loopchange", "marker"];
const CONTROLS_AWAY_MS = 2500;

export class GlyphreelPlayerElement extends HTMLElement {
  static get observedAttributes() {
    return [...LOADING, ...OPTIONS];
  }

  constructor() {
    super();
    const root = this.attachShadow({ mode: "open" });
    root.innerHTML = TEMPLATE;
    const $ = (selector) => root.querySelector(selector);
    this._ui = {
      frame: $(".frame"), canvas: $("canvas"), message: $(".message"), controls: $(".controls"),
      play: $(".play"), seek: $(".seek"), marks: $(".marks"), time: $(".time"), speed: $(".speed"),
      loop: $(".loop"), zoom: $(".zoom"), full: $(".full"), hits: $(".markers"),
    };
    this.player = new Player(this._ui.canvas);
    for (const type of PLAYER_EVENTS) {
      this.player.addEventListener(type, (event) => {
        this._refresh();
        this.dispatchEvent(event.detail !== undefined ? new CustomEvent(type, { detail: event.detail }) : new Event(type));
      });
    }
    this.player.addEventListener("error", (event) => this._fail(new Error(event.detail)));
    this._loadCount = 0;
    this._grid = null;
    this._notices = [];
    this._zoom = "fit";
    this._markerTimes = [];
    const ui = this._ui;
    ui.play.addEventListener("click", () => this.toggle());
    ui.seek.addEventListener("input", () => this.player.seekFrame(Number(ui.seek.value)));
    ui.speed.addEventListener("change", () => (this.player.speed = Number(ui.speed.value)));
    ui.loop.addEventListener("change", () => (this.player.loop = ui.loop.checked));
    ui.zoom.addEventListener("change", () => this.setAttribute("zoom", ui.zoom.value));
    ui.full.addEventListener("click", () => this.toggleFullscreen());
    ui.marks.addEventListener("click", (event) => {
      const frame = Number(event.target.dataset?.frame);
      if (Number.isInteger(frame)) this.player.seekFrame(frame);
    });
    // The keys work wherever the focus is inside the element: on the picture or on any control
    // clicked last. A control's own use of a key (a range's arrows, a button's space) gives way
    // to the player's, so a key means the same wherever it is pressed.
    this.addEventListener("keydown", (event) => {
      this._comeBack();
      if (event.target !== this || event.defaultPrevented) return;
      if (event.key === "Enter" || event.key === "Tab" || event.key === "Escape") return;
      if (this.handleKey(event)) event.preventDefault();
    });
    ui.canvas.addEventListener("click", () => {
      ui.frame.focus();
      this.player.toggle();
    });
    for (const type of ["pointermove", "pointerdown"]) this.addEventListener(type, () => this._comeBack());
    this.player.addEventListener("play", () => this._comeBack());
    this.player.addEventListener("pause", () => this._comeBack());
    document.addEventListener("fullscreenchange", () => {
      this._comeBack();
      this._placePicture();
    });
  }

  connectedCallback() {
    if (!this._resizes && typeof ResizeObserver !== "undefined") {
      this._resizes = new ResizeObserver(() => this._placePicture());
      this._resizes.observe(this);
    }
    // Put back on a page, a movie open stays where it was: only the options that do not move it.
    this._applyOptions(OPTIONS.filter((name) => name !== "start" && name !== "autoplay"));
    if (!this._started) this._loadIfWanted();
  }

  // Removed from the page, the element gives its movie's memory back; moved within it (taken
  // out and put back at once), it keeps playing what it holds.
  disconnectedCallback() {
    this.player.pause();
    queueMicrotask(() => {
      if (!this.isConnected) this.dispose();
    });
  }

  // Ends the movie's worker, and any opening under way; set `src` again (or put the element
  // back on a page) to load again.
  dispose() {
    ++this._loadCount;
    this._opening?.abort();
    this._opening = null;
    this._repair?.close();
    this._repair = null;
    this.player.close();
    this._grid = null;
    this._started = false;
    this._refresh();
  }

  attributeChangedCallback(name, before, after) {
    if (before === after) return;
    if (LOADING.includes(name)) {
      this._started = false;
      if (this.isConnected) this._loadIfWanted();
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
  // The markers: [{time (seconds), frame, label}].
  get markers() {
    const movie = this.player.movie;
    return this.player.markers.map(({ frame, label }) => ({
      frame, label, time: movie ? (frame * movie.fpsDenominator) / movie.fpsNumerator : 0,
    }));
  }

  // With preload="none", the first play is what loads the movie.
  play() {
    if (!this.player.movie && !this._started && this.getAttribute("src")) {
      this._playWhenOpen = true;
      this._loadFromAttributes();
      return;
    }
    this.player.play();
  }
  pause() {
    this.player.pause();
  }
  toggle() {
    if (this.player.paused) this.play();
    else this.pause();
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
  // that rectangle of it. A worker's movie sends each frame's text with its picture.
  frameText(cells = null) {
    const movie = this.player.movie;
    const frame = this.player.shownFrame;
    if (!movie || this.player.frames === 0 || frame < 0) return "";
    const text = movie.shownText ? movie.shownText(frame) : movie.frameText(frame);
    if (text === null) return "";
    const rows = text.split("\n").slice(0, -1);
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
    this._ui.hits.replaceChildren(
      ...hits.map((hit) => {
        const mark = document.createElement("span");
        mark.style.left = `${(100 * hit.frame) / frames}%`;
        mark.title = `${formatTime(hit.time)} · frame ${hit.frame}`;
        return mark;
      }),
    );
  }

  _loadIfWanted() {
    if (!this.getAttribute("src")) {
      if (!this.player.movie) this.showMessage("No movie given yet.", "info");
      return;
    }
    if ((this.getAttribute("preload") ?? "").trim().toLowerCase() === "none" && !this._playWhenOpen) {
      this.player.close();
      this._refresh();
      let name = this.getAttribute("src");
      try {
        name = fileNameOf(new URL(name, document.baseURI));
      } catch {
        // Said when it plays, as the address it is.
      }
      this.showMessage(`${name}: nothing is fetched until it plays.`, "info", { label: `Play ${name}`, run: () => this.play() });
      this._ui.play.disabled = false;
      return;
    }
    this._loadFromAttributes();
  }

  // The options of `names`, so that changing one keeps what the viewer set of the others.
  _applyOptions(names) {
    const player = this.player;
    const has = (name) => names.includes(name);
    if (has("loop")) {
      const value = this.getAttribute("loop");
      const count = Number(value);
      if (value === null || /^(false|no|off|0|1)$/i.test(value.trim())) player.loop = false;
      else if (value.trim() === "" || /^(true|yes|on)$/i.test(value.trim())) {
        player.loopCount = Infinity;
        player.loop = true;
      } else if (Number.isInteger(count) && count > 1) {
        player.loopCount = count;
        player.loop = true;
      } else {
        this._notice(`loop=${value}: give loop alone (for ever) or the times to play, as loop="3"`);
      }
    }
    if (has("speed") && this.hasAttribute("speed")) {
      const problem = speedProblem("speed", this.getAttribute("speed"));
      if (problem) this._notice(problem);
      else player.speed = Number(this.getAttribute("speed").trim().replace(/x$/i, ""));
    }
    for (const name of ["start", "poster"]) {
      if (has(name) && this.hasAttribute(name)) {
        const problem = timeProblem(name, this.getAttribute(name));
        if (problem) this._notice(problem);
      }
    }
    if (has("start") && player.movie && this._opened && parseTime(this.getAttribute("start"))) {
      this._place(parseTime(this.getAttribute("start")));
    }
    if (has("autoplay") && player.movie && this._opened && this.hasAttribute("autoplay")) player.play();
    if (has("controls")) this._ui.controls.hidden = /^(off|false|no|none|0)$/i.test(this.getAttribute("controls") ?? "");
    if (has("zoom")) {
      const value = this.getAttribute("zoom");
      if (value !== null && !parseZoom(value)) this._notice(zoomProblem("zoom", value));
      this._zoom = parseZoom(value ?? "fit") ?? this._zoom;
      this._placePicture();
    }
    if (has("markers")) {
      const { markers, problems } = parseMarkers(this.getAttribute("markers"));
      problems.forEach((text) => this._notice(text));
      this._markerTimes = markers;
      this._placeMarkers();
    }
    if (has("preload")) {
      const value = this.getAttribute("preload");
      if (value !== null && !/^(none|metadata|auto|)$/i.test(value.trim())) {
        this._notice(`preload=${value}: give none, metadata or auto`);
      }
    }
    this._refresh();
  }

  _frameOf(time) {
    const movie = this.player.movie;
    if (!movie) return 0;
    return time.frame !== undefined ? time.frame : Math.floor((time.seconds * movie.fpsNumerator) / movie.fpsDenominator + 1e-9);
  }

  _place(time) {
    this.player.seekFrame(this._frameOf(time));
  }

  // The markers in frames of the open movie, and their ticks on the seek bar.
  _placeMarkers() {
    const movie = this.player.movie;
    const marks = this._ui.marks;
    marks.textContent = "";
    if (!movie) return;
    this.player.markers = this._markerTimes.map(({ time, label }) => ({ frame: Math.min(this._frameOf(time), Math.max(0, movie.frames - 1)), label }));
    const last = Math.max(1, movie.frames - 1);
    for (const { frame, label } of this.player.markers) {
      const mark = document.createElement("button");
      mark.className = "mark";
      mark.dataset.frame = String(frame);
      mark.style.left = `${(100 * frame) / last}%`;
      const when = formatTime((frame * movie.fpsDenominator) / movie.fpsNumerator);
      mark.title = `${label || "marker"} (${when})`;
      mark.setAttribute("aria-label", `marker: ${label || "unnamed"} at ${when}`);
      marks.append(mark);
    }
  }

  // The picture's size on the page for the zoom: whole zooms as they are (the frame scrolls),
  // fits within the element's box; sharp blocks enlarged, smoothed shrunk.
  _placePicture() {
    const { canvas, frame } = this._ui;
    const movie = this.player.movie;
    if (!movie) return;
    const fitted = !/^\d+$/.test(this._zoom);
    canvas.classList.toggle("fitted", fitted);
    let scale;
    if (fitted) {
      // Out of the flow, the picture leaves the frame as tall as the element's box makes it:
      // 0 when the element takes its height from what it holds.
      frame.style.height = "";
      const box = document.fullscreenElement === this ? this.clientHeight : frame.clientHeight;
      scale = pictureScale(this._zoom, movie.width, movie.height, frame.clientWidth, box);
      const height = Math.max(1, Math.round(movie.height * scale));
      canvas.style.width = `${Math.max(1, Math.round(movie.width * scale))}px`;
      canvas.style.height = `${height}px`;
      if (box === 0) frame.style.height = `${height}px`;
    } else {
      scale = Number(this._zoom);
      frame.style.height = "";
      canvas.style.width = `${movie.width * scale}px`;
      canvas.style.height = `${movie.height * scale}px`;
    }
    canvas.style.imageRendering = scaling(scale);
  }

  _zoomBy(direction) {
    const at = ZOOM_STEPS.indexOf(this._zoom);
    this.setAttribute("zoom", ZOOM_STEPS[Math.min(ZOOM_STEPS.length - 1, Math.max(0, (at < 0 ? 1 : at) + direction))]);
  }

  // Full screen holds the whole element: the picture and its controls.
  toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else this.requestFullscreen?.().catch((error) => this._notice(`full screen refused: ${error.message}`));
  }

  // The controls come back on any input, and in full screen leave again after a moment of none
  // while the movie plays.
  _comeBack() {
    const { controls, frame } = this._ui;
    controls.classList.remove("away");
    frame.classList.remove("away");
    clearTimeout(this._awayTimer);
    if (document.fullscreenElement !== this || this.player.paused) return;
    this._awayTimer = setTimeout(() => {
      if (document.fullscreenElement !== this || this.player.paused) return;
      if (controls.matches(":focus-within") && this.shadowRoot.activeElement?.tagName === "SELECT") return;
      controls.classList.add("away");
      frame.classList.add("away");
    }, CONTROLS_AWAY_MS);
  }

  handleKey(event) {
    if (!this.player.movie) return false;
    return this.player.handleKey(event, { fullscreen: () => this.toggleFullscreen(), zoom: (d) => this._zoomBy(d) });
  }

  focus() {
    this._ui.frame.focus();
  }

  // A message in place of the picture: kind "error" (the default) or "info", with a button
  // doing `action.run` when given.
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

  _loadFromAttributes() {
    let src;
    try {
      src = new URL(this.getAttribute("src"), document.baseURI);
    } catch {
      this._fail(new Error(`src="${this.getAttribute("src")}" is no URL: give the movie's address, as "fort.cmv" or "https://site/fort.cmv"`));
      return;
    }
    const urls = { dfdir: this.getAttribute("dfdir"), tileset: this.getAttribute("tileset"), colors: this.getAttribute("colors") };
    this._open({ url: src.href }, { urls, base: document.baseURI }, fileNameOf(src));
  }

  // Opens a recording the page holds (bytes or a File); `look` as openMovie takes it. `missing`
  // lists game-folder URLs that were not there, told beside the core's refusal they most
  // likely caused.
  openBytes(bytes, name, look = {}, missing = []) {
    const source = typeof Blob !== "undefined" && bytes instanceof Blob ? { blob: bytes } : { bytes };
    return this._open(source, { files: look }, name, missing);
  }

  // Cancels a download or an opening under way; the message says so.
  cancel() {
    if (!this._opening) return;
    this._opening.abort();
  }

  async _open(source, look, name, missing = []) {
    const count = ++this._loadCount;
    this._started = true;
    this._opening?.abort();
    const opening = new AbortController();
    this._opening = opening;
    this.player.close();
    this._repair?.close();
    this._repair = null;
    this._grid = null;
    this._notices = [];
    this._refresh();
    const cancel = { label: "Cancel", run: () => opening.abort() };
    this.showMessage(`Opening ${name}…`, "info", cancel);
    const progress = ({ phase, loaded, total, frames = null }) => {
      if (count !== this._loadCount) return;
      const surveyed = frames === null ? "" : `, ${frames} frame${frames === 1 ? "" : "s"} surveyed`;
      const text = phase === "download"
        ? `Downloading ${name}: ${formatBytes(loaded)}${total ? ` of ${formatBytes(total)}` : ""}${surveyed}…`
        : `Opening ${name} (${formatBytes(loaded)}${surveyed})…`;
      this.showMessage(text, "info", cancel);
      this.dispatchEvent(new CustomEvent("progress", { detail: { phase, loaded, total, frames } }));
    };
    let opened;
    try {
      opened = await openInWorker(source, look, name, { onProgress: progress, signal: opening.signal });
    } catch (error) {
      if (count !== this._loadCount) return;
      this._opening = null;
      if (error?.name === "AbortError") {
        this.showMessage(`Opening ${name} was cancelled.`, "info");
        return;
      }
      const note = missing.length ? `\n(not found: ${missing.join(", ")})` : "";
      this._fail(new Error((error.message || String(error)) + note));
      return;
    }
    if (count !== this._loadCount) {
      opened.movie?.close();
      opened.repair?.close();
      return;
    }
    this._opening = null;
    opened.notices.forEach((text) => this._notice(text));
    if (opened.repair) {
      const { repair } = opened;
      this._repair = repair;
      const text = `${opened.message}\n\n'glyphreel repair' would keep ${repair.framesKept} whole ` +
        `frame${repair.framesKept === 1 ? "" : "s"}:\n` + repair.dropped.map((line) => "  - " + line).join("\n");
      this.showMessage(text, "error", {
        label: `Play the ${repair.framesKept} whole frame${repair.framesKept === 1 ? "" : "s"}`,
        run: () => this._openRepaired(repair, name, count),
      });
      this.dispatchEvent(new CustomEvent("repairable", { detail: { framesKept: repair.framesKept, dropped: repair.dropped } }));
      return;
    }
    this._show(opened.movie);
  }

  async _openRepaired(repair, name, count) {
    try {
      const movie = await repair.open();
      if (count !== this._loadCount) return;
      this._repair = null;
      this._notice(`playing the ${repair.framesKept} whole frames 'glyphreel repair' keeps of ${name}`);
      this._show(movie);
    } catch (error) {
      if (count === this._loadCount) this._fail(error);
    }
  }

  _show(movie) {
    if (this._posterOnce) this.player.removeEventListener("play", this._posterOnce);
    this._posterOnce = null;
    this._opened = false;
    this._grid = movie.grid ?? null;
    try {
      this.player.setMovie(movie);
    } catch (error) {
      movie.close();
      this._grid = null;
      this._fail(error);
      return;
    }
    this.showHits();
    this._ui.message.hidden = true;
    this._ui.canvas.hidden = false;
    this._placeMarkers();
    this._placePicture();
    const start = parseTime(this.getAttribute("start"));
    const poster = parseTime(this.getAttribute("poster"));
    if (this.hasAttribute("autoplay") || this._playWhenOpen) {
      if (start) this._place(start);
      this.player.play();
    } else if (poster) {
      this._place(poster);
      // Play then starts where `start` says, or at the beginning.
      const once = () => {
        this.player.removeEventListener("play", once);
        const from = parseTime(this.getAttribute("start"));
        if (from) this._place(from);
        else this.player.seekFrame(0);
      };
      this._posterOnce = once;
      this.player.addEventListener("play", once);
    } else if (start) {
      this._place(start);
    }
    this._playWhenOpen = false;
    this._opened = true;
    this._refresh();
  }

  _refresh() {
    const ui = this._ui;
    const player = this.player;
    const open = Boolean(player.movie);
    for (const control of [ui.seek, ui.speed, ui.loop, ui.zoom, ui.full]) control.disabled = !open;
    ui.play.disabled = !open && !(this.getAttribute("src") && !this._started);
    ui.play.textContent = player.paused ? "▶" : "❚❚";
    ui.play.setAttribute("aria-label", player.paused ? "play" : "pause");
    ui.seek.max = String(Math.max(0, player.frames - 1));
    ui.seek.value = String(player.currentFrame);
    ui.time.textContent = open
      ? `${formatTime(player.currentTime)} / ${formatTime(player.duration)} · frame ${player.currentFrame} / ${player.frames}`
      : "";
    ui.seek.setAttribute("aria-valuetext", open ? `${formatTime(player.currentTime)} of ${formatTime(player.duration)}` : "no movie");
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
    ui.zoom.value = this._zoom;
  }
}

// The movie's file name as the user knows it: the link's last part, decoded once.
function fileNameOf(url) {
  const last = url.pathname.split("/").pop() || "movie.cmv";
  try {
    return decodeURIComponent(last);
  } catch {
    return last;
  }
}

function formatBytes(size) {
  if (size < 1024) return `${size} bytes`;
  if (size < 1024 * 1024) return `${(size / 1024).toFixed(1)} KiB`;
  if (size < 1024 * 1024 * 1024) return `${(size / 1024 / 1024).toFixed(1)} MiB`;
  return `${(size / 1024 / 1024 / 1024).toFixed(2)} GiB`;
}
