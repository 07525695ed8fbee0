// The core's own thread for one movie: it downloads or reads the movie and its look, opens it
// (unwrapping or offering repair as the command would) and draws its frames, so the page never
// waits on a survey or an inflate. One worker holds one movie; ending the worker gives all its
// memory back, which a WebAssembly memory never does by itself.
import { loadCore, looksZlibWrapped, mayBeZlibWrapped, openMovie, receiveMovie } from "./glyphreel.js";
import { fetchPieces } from "./fetching.js";
import { fetchLook } from "./look-files.js";
import { movieGrid, offerRepair, openRecording } from "./recordings.js";

const PROGRESS_EVERY_MS = 50;
// As much of a movie's start as the core looks at to tell a zlib-wrapped one.
const WRAPPED_LOOK_BYTES = 256 * 1024;
// A file or buffer given whole is still surveyed a slice at a time, its progress told between.
const SLICE_BYTES = 1 << 20;

let movie = null;
let grid = null;
let repairable = null;

function factsOf(opened) {
  const { width, height, frames, fpsNumerator, fpsDenominator } = opened;
  return { width, height, frames, fpsNumerator, fpsDenominator, grid };
}

// Progress told at most every PROGRESS_EVERY_MS, and always its last word. `frames` is the
// count surveyed so far, null while the movie is not being surveyed (a wrapped one, or before
// its start is in).
function progressTeller(id, phase) {
  let last = 0;
  return (loaded, total, frames, final = false) => {
    const now = performance.now();
    if (!final && now - last < PROGRESS_EVERY_MS) return;
    last = now;
    postMessage({ type: "progress", id, phase, loaded, total, frames });
  };
}

// A movie's bytes as they come, surveyed by the core on the way, so that the movie is open soon
// after its last byte is in; unless it is wrapped whole in zlib, which is unwrapped once it is
// all in. The pieces are kept as well, for repair to work on should the core refuse the movie.
class Arrival {
  pieces = [];
  loaded = 0;
  incoming = null;
  wrapped = undefined;

  async add(piece, total) {
    this.pieces.push(piece);
    this.loaded += piece.length;
    if (this.wrapped === undefined) await this.#decide(total, false);
    else this.incoming?.append(piece);
  }

  get framesSurveyed() {
    return this.incoming?.framesSurveyed ?? null;
  }

  // The first bytes decide it, as they would for the whole movie: two that open no zlib stream
  // at once, else the start that the core looks at.
  async #decide(total, whole) {
    if (this.loaded < 2 && !whole) return;
    if (await mayBeZlibWrapped(this.start(2))) {
      if (this.loaded < WRAPPED_LOOK_BYTES && !whole) return;
      this.wrapped = await looksZlibWrapped(this.start(WRAPPED_LOOK_BYTES));
    } else {
      this.wrapped = false;
    }
    if (this.wrapped) return;
    this.incoming = await receiveMovie({ expectedBytes: total });
    for (const piece of this.pieces) this.incoming.append(piece);
  }

  async end() {
    if (this.wrapped === undefined) await this.#decide(this.loaded, true);
  }

  // The first `size` bytes (fewer when fewer are in).
  start(size) {
    const bytes = new Uint8Array(Math.min(size, this.loaded));
    let at = 0;
    for (const piece of this.pieces) {
      if (at >= bytes.length) break;
      const part = piece.subarray(0, bytes.length - at);
      bytes.set(part, at);
      at += part.length;
    }
    return bytes;
  }

  all() {
    return this.start(this.loaded);
  }

  discard() {
    this.incoming?.discard();
    this.pieces = [];
  }
}

// Feeds the movie's bytes to `arrival` as they come, telling the bytes in and the frames
// surveyed.
async function receive(source, arrival, id) {
  const tell = progressTeller(id, source.url ? "download" : "open");
  let total = 0;
  const add = async (piece, loaded, size) => {
    total = size;
    await arrival.add(piece, size);
    tell(loaded, size, arrival.framesSurveyed);
  };
  if (source.url) {
    await fetchPieces(source.url, "the movie", { onPiece: add });
  } else if (source.blob) {
    total = source.blob.size;
    const reader = source.blob.stream().getReader();
    for (let next = await reader.read(); !next.done; next = await reader.read()) {
      await add(next.value, arrival.loaded + next.value.length, total);
    }
  } else {
    const bytes = source.bytes;
    total = bytes.length;
    for (let at = 0; at < bytes.length; at += SLICE_BYTES) {
      const piece = bytes.subarray(at, at + SLICE_BYTES);
      await add(piece, at + piece.length, total);
    }
  }
  await arrival.end();
  postMessage({ type: "progress", id, phase: "open", loaded: arrival.loaded, total: total || arrival.loaded, frames: arrival.framesSurveyed });
}

// As openRecording, for bytes that arrived: those the core surveyed on the way are opened from
// there, and only a wrapped movie, or one that repair would mend, is taken whole.
async function openArrived(arrival, files, name) {
  if (arrival.wrapped) return openRecording(arrival.all(), files, name);
  try {
    return { movie: await arrival.incoming.open(files, { name }), bytes: arrival.start(12), notices: [] };
  } catch (error) {
    return offerRepair(error, arrival.all(), name);
  }
}

const requests = {
  async open({ source, look, name }, id) {
    const looking = look.urls ? fetchLook(look.urls, look.base) : Promise.resolve({ look: look.files ?? {}, missing: [] });
    // Awaited once the movie is in; a failure meanwhile is not to be reported as unhandled.
    looking.catch(() => {});
    const arrival = new Arrival();
    let opened;
    let files;
    try {
      await receive(source, arrival, id);
      const { look: lookFiles, missing } = await looking;
      files = lookFiles;
      try {
        opened = await openArrived(arrival, files, name);
      } catch (error) {
        // The game-folder URLs that were not there most likely caused the refusal.
        if (missing.length) error.message += `\n(not found: ${missing.join(", ")})`;
        throw error;
      }
    } finally {
      arrival.discard();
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
