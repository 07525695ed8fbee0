// The page: opens a dropped or picked movie with the look the user gives (a game folder, a
// tileset image and palette, or the bundled look), plays it in a <glyphreel-player>, tells its
// facts and converts it. A link #movie=URL&dfdir=URL&t=1:23&speed=2 plays a hosted one.
import {
  SHORTCUTS,
  filesFromDroppedEntry,
  formatTime,
  lookFromFolder,
  parseTime,
  speedProblem,
  timeProblem,
  zoomProblem,
} from "./glyphreel-player.js";
import { FIND_SHORTCUTS, attachFindBox } from "./find-box.js";

const $ = (id) => document.getElementById(id);
const player = $("player");

const state = {
  bytes: null,  // the movie file as opened, for opening it again with another look
  name: "",
  look: {},
  // What the look was made of, by name: {folder, tileset, colors}.
  from: {},
};

// As Glyphreel()'s arguments combine: the tileset and palette given win over the game folder's.
function lookText() {
  const { folder, tileset, colors } = state.from;
  if (!folder && !tileset && !colors) return "the bundled 8 × 13 tileset and the game's default colours";
  const font = tileset ? `the tileset ${tileset}` : folder ? `the game folder's ${folder}` : "the bundled tileset";
  const palette = colors ? `the palette ${colors}` : folder ? "the game folder's colors.txt" : "the default colours";
  return `${font} and ${palette}`;
}

function setLook(look, from) {
  state.look = look;
  state.from = from;
  $("look-status").textContent = "Look: " + lookText() + ".";
  $("look-status").classList.remove("error");
  if (state.bytes) openCurrent();
}

function lookError(text) {
  $("look-status").textContent = text;
  $("look-status").classList.add("error");
}

function openCurrent() {
  $("notices").textContent = "";
  player.openBytes(state.bytes, state.name, state.look);
}

// The file itself goes to the player's worker, which reads it there: the page never holds a
// copy, however large the movie.
function openMovieFile(file) {
  state.bytes = file;
  state.name = file.name;
  openCurrent();
}

async function readFile(file) {
  try {
    return new Uint8Array(await file.arrayBuffer());
  } catch (error) {
    throw new Error(`The browser cannot read ${file.name}: ${error.message || error}`);
  }
}

// A new game folder replaces the whole look; a tileset or palette replaces only its part.
async function useFolder(files) {
  try {
    const look = await lookFromFolder(files);
    const fonts = Object.keys(look.gameFolder).filter((p) => p.startsWith("data/art/")).map((p) => p.slice(9));
    setLook(look, { folder: fonts.length ? fonts.join(", ") : "init.txt (its font is missing)" });
  } catch (error) {
    lookError(error.message || String(error));
  }
}

async function usePart(part, file) {
  try {
    const bytes = await readFile(file);
    setLook({ ...state.look, [part]: bytes }, { ...state.from, [part]: file.name });
  } catch (error) {
    lookError(error.message);
  }
}

// ---- picking and dropping

$("movie-file").addEventListener("change", (event) => {
  const file = event.target.files[0];
  if (file) openMovieFile(file);
});
$("folder-file").addEventListener("change", (event) => {
  const files = [...event.target.files].map((file) => ({ path: file.webkitRelativePath || file.name, file }));
  if (files.length) useFolder(files);
});
$("tileset-file").addEventListener("change", (event) => event.target.files[0] && usePart("tileset", event.target.files[0]));
$("colors-file").addEventListener("change", (event) => event.target.files[0] && usePart("colors", event.target.files[0]));
$("bundled-look").addEventListener("click", () => setLook({}, {}));

const MOVIE = /\.c?cmv$/i;
const IMAGE = /\.(png|bmp|gif|jpe?g|tga|psd)$/i;

document.addEventListener("dragover", (event) => {
  event.preventDefault();
  document.body.classList.add("dragging");
});
document.addEventListener("dragleave", (event) => {
  if (!event.relatedTarget) document.body.classList.remove("dragging");
});
document.addEventListener("drop", async (event) => {
  event.preventDefault();
  document.body.classList.remove("dragging");
  const items = [...(event.dataTransfer.items || [])];
  const entries = items.map((item) => (item.webkitGetAsEntry ? item.webkitGetAsEntry() : null));
  const files = [...event.dataTransfer.files];
  // Looks first, so a movie dropped with its game folder opens with it.
  let movie = null;
  for (let i = 0; i < files.length || i < entries.length; i++) {
    const entry = entries[i];
    if (entry && entry.isDirectory) {
      try {
        await useFolder(await filesFromDroppedEntry(entry));
      } catch (error) {
        lookError(`The browser cannot read the folder ${entry.name}: ${error.message || error}`);
      }
      continue;
    }
    const file = files[i];
    if (!file) continue;
    if (MOVIE.test(file.name)) movie = file;
    else if (IMAGE.test(file.name)) await usePart("tileset", file);
    else if (/\.txt$/i.test(file.name)) await usePart("colors", file);
    else movie = file;  // the core says what it makes of it
  }
  if (movie) openMovieFile(movie);
});

// ---- keyboard: the player's shortcuts wherever the page has the focus, except in a field

document.addEventListener("keydown", (event) => {
  const target = event.target;
  if (target === player || /^(INPUT|SELECT|TEXTAREA|BUTTON)$/.test(target.tagName)) return;
  if (player.handleKey(event)) event.preventDefault();
});
$("shortcuts").innerHTML = [...SHORTCUTS, ...FIND_SHORTCUTS].map(([keys, what]) => `<tr><th>${keys}</th><td>${what}</td></tr>`).join("");
attachFindBox(player, $);

// ---- facts

function showFacts() {
  const movie = player.movie;
  const facts = $("facts");
  if (!movie) {
    facts.innerHTML = "";
    $("convert-start").disabled = true;
    return;
  }
  const grid = player.grid;
  const rows = [
    ["file", state.name || player.getAttribute("src") || ""],
    ["grid", grid ? `${grid.columns} × ${grid.rows} cells of ${movie.width / grid.columns} × ${movie.height / grid.rows} pixels` : ""],
    ["picture", `${movie.width} × ${movie.height} pixels`],
    ["frames", String(movie.frames)],
    ["rate", `${+(movie.fpsNumerator / movie.fpsDenominator).toFixed(4)} fps (${movie.fpsNumerator}/${movie.fpsDenominator})`],
    ["duration", formatTime(player.player.duration)],
    ["look", state.bytes ? lookText() : "as the link gives it"],
  ];
  facts.innerHTML = "";
  for (const [key, value] of rows) {
    const dt = document.createElement("dt");
    dt.textContent = key;
    const dd = document.createElement("dd");
    dd.textContent = value;
    facts.append(dt, dd);
  }
  // A movie without frames has nothing to write.
  $("convert-start").disabled = movie.frames === 0;
  $("convert-start").title = movie.frames === 0 ? "the movie has no frames to convert" : "";
}

player.addEventListener("loadedmetadata", showFacts);
player.addEventListener("error", () => {
  $("facts").innerHTML = "";
  $("convert-start").disabled = true;
});
player.addEventListener("notice", (event) => {
  const line = document.createElement("div");
  line.textContent = event.detail;
  $("notices").append(line);
});

// ---- converting

let exporter = null;
let controller = null;

function rangeFrame(text, fallback) {
  const value = String(text || "").trim();
  if (!value) return fallback;
  const time = parseTime(value);
  if (!time) throw new Error(`'${value}' is no time (1:23, 83.5) or frame (f120)`);
  const movie = player.movie;
  return time.frame !== undefined ? time.frame : Math.floor((time.seconds * movie.fpsNumerator) / movie.fpsDenominator + 1e-9);
}

async function convert() {
  const movie = player.movie;
  const result = $("convert-result");
  result.textContent = "";
  result.classList.remove("error");
  let from;
  let to;
  try {
    from = rangeFrame($("range-from").value, 0);
    to = rangeFrame($("range-to").value, movie.frames);
    if (from >= movie.frames) throw new Error(`the movie has ${movie.frames} frames, numbered 0 to ${movie.frames - 1}`);
  } catch (error) {
    result.textContent = error.message;
    result.classList.add("error");
    return;
  }
  exporter ??= await import("./glyphreel-export.js");
  const format = $("format").value;
  controller = new AbortController();
  const progress = $("convert-progress");
  progress.hidden = false;
  progress.value = 0;
  $("convert-start").disabled = true;
  $("convert-cancel").hidden = false;
  const began = performance.now();
  try {
    const options = { from, to, signal: controller.signal, onProgress: (f) => (progress.value = f) };
    const written = format === "gif"
      ? await exporter.exportGif(movie, options)
      : await exporter.exportVideo(movie, { ...options, container: format });
    const seconds = ((performance.now() - began) / 1000).toFixed(1);
    const base = (state.name || "movie").replace(/\.c?cmv$/i, "");
    const link = document.createElement("a");
    link.href = URL.createObjectURL(written.blob);
    link.download = `${base}.${format}`;
    link.textContent = `Save ${link.download}`;
    result.textContent = `${format.toUpperCase()}: ${written.width} × ${written.height}, ${formatTime(written.duration)} ` +
      `(${written.pictures} distinct pictures), ${formatBytes(written.size)}, written in ${seconds} s` +
      (written.exactColours === false ? "; more than 256 colours, so the GIF's are the nearest 256" : "") + ". ";
    result.append(link);
    window.lastExport = written;
  } catch (error) {
    result.textContent = error.name === "ExportCancelled" ? "Cancelled." : `The conversion failed: ${error.message || error}`;
    result.classList.toggle("error", error.name !== "ExportCancelled");
  } finally {
    progress.hidden = true;
    $("convert-start").disabled = !player.movie || player.movie.frames === 0;
    $("convert-cancel").hidden = true;
    controller = null;
  }
}

function formatBytes(size) {
  if (size < 1024) return `${size} bytes`;
  if (size < 1024 * 1024) return `${(size / 1024).toFixed(1)} KiB`;
  return `${(size / 1024 / 1024).toFixed(2)} MiB`;
}

$("convert-start").addEventListener("click", convert);
$("convert-cancel").addEventListener("click", () => controller?.abort());

async function showSupport() {
  try {
    const exporter = await import("./glyphreel-export.js");
    const support = await exporter.videoSupport(640, 325);
    $("support").textContent = "This browser writes: " +
      [support.mp4 && "MP4 (H.264)", support.webm && `WebM (${support.webm.toUpperCase()})`, "GIF"].filter(Boolean).join(", ") + ".";
    const mp4 = $("format").querySelector("option[value=mp4]");
    const webm = $("format").querySelector("option[value=webm]");
    mp4.disabled = !support.mp4;
    webm.disabled = !support.webm;
    if (support.webm) webm.textContent = `WebM (${support.webm.toUpperCase()})`;
    if (!support.mp4) $("format").value = support.webm ? "webm" : "gif";
  } catch (error) {
    $("support").textContent = `This browser cannot load the converter: ${error.message || error}`;
  }
}
showSupport();

// ---- the link form

function openFromLink() {
  const hash = location.hash.replace(/^#/, "");
  if (!hash) {
    player.showMessage("Drop a .cmv or .ccmv movie here, or pick one above.", "info");
    return;
  }
  const params = new URLSearchParams(hash);
  const movie = params.get("movie");
  if (!movie) {
    player.showMessage("The link names no movie: it needs #movie=URL.");
    return;
  }
  state.bytes = null;
  $("notices").textContent = "";
  // URLSearchParams has decoded each value once: that is the address as the user wrote it. A
  // '%' left in it that starts no escape is a '%' of the file's name.
  const address = movie.replace(/%(?![0-9a-f]{2})/gi, "%25");
  try {
    state.name = fileName(new URL(address, document.baseURI));
  } catch {
    player.showMessage(`movie=${movie}: that is no address; give the movie's URL, as #movie=https://site/fort.cmv`);
    return;
  }
  // A value that cannot be used is said, with what would be taken, and left out.
  const usable = (name, problem) => {
    if (!params.has(name)) return false;
    const text = problem(name, params.get(name));
    if (text) linkNotice(text);
    return !text;
  };
  for (const name of ["dfdir", "tileset", "colors", "poster", "controls", "markers"]) {
    if (params.has(name) && (name !== "poster" || usable(name, timeProblem))) player.setAttribute(name, params.get(name));
    else player.removeAttribute(name);
  }
  if (usable("zoom", zoomProblem)) player.setAttribute("zoom", params.get("zoom"));
  if (usable("speed", speedProblem)) player.setAttribute("speed", params.get("speed"));
  player.removeAttribute("start");
  for (const name of ["t", "start"]) if (usable(name, timeProblem)) player.setAttribute("start", params.get(name));
  const loop = params.get("loop");
  if (loop === null || loop === "0") player.removeAttribute("loop");
  else player.setAttribute("loop", loop);
  player.toggleAttribute("autoplay", params.get("autoplay") !== "0");
  player.setAttribute("src", address);
}

function fileName(url) {
  const last = url.pathname.split("/").pop() || "movie.cmv";
  try {
    return decodeURIComponent(last);
  } catch {
    return last;
  }
}

function linkNotice(text) {
  const line = document.createElement("div");
  line.textContent = `The link's ${text}`;
  $("notices").append(line);
}

window.addEventListener("hashchange", openFromLink);
openFromLink();
