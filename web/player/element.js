// <glyphreel-player>: src, dfdir, tileset, colors (URLs, relative to the page); autoplay, loop
// (present or absent); speed (0.25 to 8); start and poster (times as parseTime takes them: the
// place playing starts, the frame shown before it does); zoom ("fit", the default, fills the
// element's width; or a whole number of screen pixels per movie pixel); controls="off" hides
// the controls.
import { SPEEDS, formatTime, parseTime } from "./time-values.js";
import { openInWorker } from "./worker-movie.js";
import { Player } from "./player.js";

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
`;

const TEMPLATE = `
<style>${STYLE}</style>
<div class="frame" tabindex="0">
  <canvas hidden></canvas>
  <div class="message info" role="status">Loading…</div>
</div>
<div class="controls" part="controls">
  <button class="play" title="play / pause (space)">▶</button>
  <input class="seek" type="range" min="0" max="0" step="1" value="0" aria-label="position (frame)">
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
      zoom: $(".zoom"), full: $(".full"),
    };
    this.player = new Player(this._ui.canvas);
    for (const type of PLAYER_EVENTS) {
      this.player.addEventListener(type, () => {
        this._refresh();
        this.dispatchEvent(new Event(type));
      });
    }
    this.player.addEventListener("error", (event) => this._fail(new Error(event.detail)));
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
    this._started = false;
    this._refresh();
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
    const progress = ({ phase, loaded, total }) => {
      if (count !== this._loadCount) return;
      const text = phase === "download"
        ? `Downloading ${name}: ${formatBytes(loaded)}${total ? ` of ${formatBytes(total)}` : ""}…`
        : `Opening ${name} (${formatBytes(loaded)})…`;
      this.showMessage(text, "info", cancel);
      this.dispatchEvent(new CustomEvent("progress", { detail: { phase, loaded, total } }));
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
    this._grid = movie.grid ?? null;
    try {
      this.player.setMovie(movie);
    } catch (error) {
      movie.close();
      this._grid = null;
      this._fail(error);
      return;
    }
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
