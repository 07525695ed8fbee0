// The core's own thread for one movie: it downloads or reads the movie and its look, opens it
// (unwrapping or offering repair as the command would) and draws its frames, so the page never
// waits on a survey or an inflate. One worker holds one movie; ending the worker gives all its
// memory back, which a WebAssembly memory never does by itself.
import { loadCore, openMovie } from "./glyphreel.js";
import { fetchBytes } from "./fetching.js";
import { fetchLook } from "./look-files.js";
import { movieGrid, openRecording } from "./recordings.js";

const PROGRESS_EVERY_MS = 50;

let movie = null;
let grid = null;
let repairable = null;

function factsOf(opened) {
  const { width, height, frames, fpsNumerator, fpsDenominator } = opened;
  return { width, height, frames, fpsNumerator, fpsDenominator, grid };
}

// Progress told at most every PROGRESS_EVERY_MS, and always its last word.
function progressTeller(id, phase) {
  let last = 0;
  return (loaded, total, final = false) => {
    const now = performance.now();
    if (!final && now - last < PROGRESS_EVERY_MS) return;
    last = now;
    postMessage({ type: "progress", id, phase, loaded, total });
  };
}

async function movieBytes(source, id) {
  if (source.url) {
    const tell = progressTeller(id, "download");
    return fetchBytes(source.url, "the movie", { onProgress: tell });
  }
  if (source.blob) return new Uint8Array(await source.blob.arrayBuffer());
  return source.bytes;
}

const requests = {
  async open({ source, look, name }, id) {
    const [bytes, { look: files, missing }] = await Promise.all([
      movieBytes(source, id),
      look.urls ? fetchLook(look.urls, look.base) : { look: look.files ?? {}, missing: [] },
    ]);
    postMessage({ type: "progress", id, phase: "open", loaded: bytes.length, total: bytes.length });
    let opened;
    try {
      opened = await openRecording(bytes, files, name);
    } catch (error) {
      // The game-folder URLs that were not there most likely caused the refusal.
      if (missing.length) error.message += `\n(not found: ${missing.join(", ")})`;
      throw error;
    }
    if (opened.repair) {
      const { framesKept, dropped } = opened.repair;
      repairable = { bytes: opened.repair.bytes, look: files, name };
      return { repair: { framesKept, dropped }, message: opened.error.message, notices: opened.notices };
    }
    movie = opened.movie;
    grid = movieGrid(opened.bytes);
    return { facts: factsOf(movie), notices: opened.notices };
  },

  async openRepaired() {
    if (!repairable) throw new Error("Glyphreel: no repaired movie to open");
    movie = await openMovie(repairable.bytes, repairable.look, { name: repairable.name });
    grid = movieGrid(repairable.bytes);
    repairable = null;
    return { facts: factsOf(movie) };
  },

  // The buffer comes from the page and goes back to it, drawn: no copy either way. The frame's
  // text comes with it, a fraction of the picture's cost, so the page can copy what it shows
  // at once, within the click that asks.
  draw({ frame, buffer }) {
    movie.drawFrame(frame, new Uint8ClampedArray(buffer));
    const text = movie.frames > 0 ? movie.frameText(frame) : "";
    return { result: { buffer, text }, transfer: [buffer] };
  },

  frameText({ frame }) {
    return movie.frameText(frame);
  },

  find({ text, options }) {
    return movie.find(text, options);
  },

  // The bytes this worker's core holds, for a page (or a test) that watches memory.
  async memory() {
    const core = await loadCore();
    return { wasmBytes: core.module.HEAPU8.buffer.byteLength };
  },
};

self.onmessage = async ({ data }) => {
  const { id, type, ...rest } = data;
  try {
    const answer = await requests[type](rest, id);
    const { result, transfer } = answer && "transfer" in answer ? answer : { result: answer, transfer: [] };
    postMessage({ type: "done", id, result }, transfer);
  } catch (error) {
    postMessage({ type: "done", id, error: { name: error?.name ?? "Error", message: error?.message ?? String(error) } });
  }
};
