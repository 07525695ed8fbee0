// A movie opened in a worker of its own (glyphreel-worker.js): the page asks for frames and
// gets them back as transferred buffers, and closing the movie ends the worker, memory and all.
import { GlyphreelError } from "./glyphreel.js";
import { GlyphreelLoadError } from "./fetching.js";

// The worker's requests and their answers, by id; a worker that stops fails every one waiting.
class WorkerLink {
  constructor(onProgress) {
    this._worker = new Worker(new URL("./glyphreel-worker.js", import.meta.url), { type: "module" });
    this._waiting = new Map();
    this._next = 0;
    this._onProgress = onProgress;
    this._worker.onmessage = ({ data }) => {
      if (data.type === "progress") {
        this._onProgress?.(data);
        return;
      }
      const waiting = this._waiting.get(data.id);
      if (!waiting) return;
      this._waiting.delete(data.id);
      if (data.error) waiting.reject(rebuild(data.error));
      else waiting.resolve(data.result);
    };
    this._worker.onerror = (event) => {
      event.preventDefault?.();
      const why = event.message ? `: ${event.message}` : " (glyphreel-worker.js or a module it imports could not be loaded)";
      this.end(new GlyphreelError(`Glyphreel: the player's worker stopped${why}`));
    };
    this._worker.onmessageerror = () => this.end(new GlyphreelError("Glyphreel: the player's worker sent what the page cannot read"));
  }

  request(type, data = {}, transfer = []) {
    if (!this._worker) return Promise.reject(this._ended);
    const id = ++this._next;
    return new Promise((resolve, reject) => {
      this._waiting.set(id, { resolve, reject });
      this._worker.postMessage({ type, id, ...data }, transfer);
    });
  }

  // Ends the worker; whatever was waiting fails with `reason`.
  end(reason = new GlyphreelError("Glyphreel: the movie is closed")) {
    if (!this._worker) return;
    this._worker.terminate();
    this._worker = null;
    this._ended = reason;
    for (const { reject } of this._waiting.values()) reject(reason);
    this._waiting.clear();
  }
}

function rebuild({ name, message }) {
  if (name === "GlyphreelLoadError") return new GlyphreelLoadError(message);
  if (name === "GlyphreelError") return new GlyphreelError(message);
  const error = new Error(message);
  error.name = name;
  return error;
}

function cancelled() {
  return new DOMException("the opening was cancelled", "AbortError");
}

export class WorkerMovie {
  #link;
  #bytes;
  #spare = [];
  #text = { frame: -1, text: "" };

  constructor(link, facts) {
    this.#link = link;
    Object.assign(this, facts);
    this.#bytes = this.width * this.height * 4;
  }

  get fps() {
    return this.fpsNumerator / this.fpsDenominator;
  }

  get closed() {
    return this.#link === null;
  }

  #check(n) {
    if (!this.#link) throw new GlyphreelError("Glyphreel: the movie is closed");
    if (!Number.isInteger(n) || n < 0 || n >= Math.max(this.frames, 1)) {
      throw new RangeError(`frame ${n} is not a frame of this movie (0 to ${Math.max(this.frames, 1) - 1})`);
    }
  }

  async #draw(n) {
    this.#check(n);
    const buffer = this.#spare.pop() ?? new ArrayBuffer(this.#bytes);
    const drawn = await this.#link.request("draw", { frame: n, buffer }, [buffer]);
    this.#text = { frame: n, text: drawn.text };
    return new Uint8ClampedArray(drawn.buffer);
  }

  // The text of frame n when it is the frame drawn last, or null.
  shownText(n) {
    return this.#text.frame === n ? this.#text.text : null;
  }

  // Frame n as an ImageData the caller hands back with release() once it is on a canvas, so
  // playing reuses the same few buffers.
  async frameImage(n) {
    return new ImageData(await this.#draw(n), this.width, this.height);
  }

  release(image) {
    if (this.#link && image.data.byteLength === this.#bytes && this.#spare.length < 2) this.#spare.push(image.data.buffer);
  }

  // As Movie.drawFrame, answered later: frame n copied into `rgba`, which is given back.
  async drawFrame(n, rgba) {
    this.#check(n);
    if (!(rgba instanceof Uint8ClampedArray || rgba instanceof Uint8Array) || rgba.length < this.#bytes) {
      throw new TypeError(`drawFrame needs a Uint8ClampedArray of ${this.#bytes} bytes (width x height x 4)`);
    }
    const drawn = await this.#draw(n);
    rgba.set(drawn);
    if (this.#spare.length < 2) this.#spare.push(drawn.buffer);
    return rgba;
  }

  // As Movie.frameText and Movie.find, answered later.
  async frameText(n) {
    if (!this.#link) throw new GlyphreelError("Glyphreel: the movie is closed");
    return this.#link.request("frameText", { frame: n });
  }

  async find(text, options = {}) {
    if (!this.#link) throw new GlyphreelError("Glyphreel: the movie is closed");
    return this.#link.request("find", { text: String(text), options });
  }

  // The bytes the worker's core holds: {wasmBytes}.
  memory() {
    if (!this.#link) return Promise.resolve({ wasmBytes: 0 });
    return this.#link.request("memory");
  }

  // Ends the worker: its memory is the browser's again. Closing twice does nothing.
  close() {
    this.#link?.end();
    this.#link = null;
    this.#spare = [];
  }
}

// Opens a movie in a worker of its own. `source` is {url}, {blob} or {bytes}; `look` is {files}
// (as openMovie takes a look) or {urls: {dfdir, tileset, colors}, base}. Resolves to {movie,
// notices} or, for a movie that repair would mend, {repair: {framesKept, dropped, open()},
// message, notices}. `onProgress({phase: "download" | "open", loaded, total})` is told along the
// way; `signal` cancels it all, the worker ended.
export async function openInWorker(source, look, name, { onProgress, signal } = {}) {
  if (signal?.aborted) throw cancelled();
  const link = new WorkerLink(onProgress);
  const abort = () => link.end(cancelled());
  signal?.addEventListener("abort", abort, { once: true });
  try {
    const opened = await link.request("open", { source, look, name });
    if (opened.repair) {
      return {
        ...opened,
        repair: {
          ...opened.repair,
          open: async () => new WorkerMovie(link, (await link.request("openRepaired")).facts),
          close: () => link.end(),
        },
      };
    }
    return { movie: new WorkerMovie(link, opened.facts), notices: opened.notices };
  } catch (error) {
    link.end(error);
    throw error;
  } finally {
    signal?.removeEventListener("abort", abort);
  }
}
