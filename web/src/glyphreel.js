// Glyphreel in the browser: opens a Dwarf Fortress movie (.cmv, .ccmv) and draws its frames
// exactly as the Glyphreel plug-in does, with the plug-in's own core compiled to WebAssembly.
//
//   import { openMovie } from "./glyphreel.js";
//   const movie = await openMovie(bytes, { gameFolder: { "data/init/init.txt": initBytes, ... } });
//   context.putImageData(movie.frameView(0), 0, 0);
//   movie.close();
//
// The look is what Glyphreel()'s DFdir, tileset and colors are: `gameFolder` (the folder's files
// by their path inside it), `tileset` (an image's bytes), `colors` (a palette file's bytes), any of
// them; without a game folder, whatever is not given comes from the bundled look (an 8 x 13
// code page 437 font and the game's default colours). Every refusal is a GlyphreelError carrying
// the plug-in's message.
export class GlyphreelError extends Error {
  constructor(message) {
    super(message);
    this.name = "GlyphreelError";
  }
}

// The module's own game folder, whose init.txt names the bundled font.
const BUNDLED_GAME_FOLDER = "/glyphreel/bundled";
const OPEN_FOLDER = "/glyphreel/open";

let corePromise = null;

// Whether the engine runs WebAssembly's 128-bit SIMD: a module of one function that splats a
// constant and counts its bits.
const SIMD_PROBE = new Uint8Array([
  0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11,
]);

export function hasWasmSimd() {
  try {
    return WebAssembly.validate(SIMD_PROBE);
  } catch {
    return false;
  }
}

// The core with SIMD where the engine has it, the plain one elsewhere; the standalone bundle
// carries both inside.
async function coreFactory(simd) {
  if (typeof GLYPHREEL_BUNDLED_CORES !== "undefined") {
    return simd ? GLYPHREEL_BUNDLED_CORES.simd : GLYPHREEL_BUNDLED_CORES.plain;
  }
  const module = await import(simd ? "./glyphreel-core.js" : "./glyphreel-core-plain.js");
  return module.default;
}

// The WebAssembly core, loaded once. `options` (first call only) may give `locateFile(name)` or
// `wasmBinary`, as emscripten takes them, for pages that keep the .wasm elsewhere, and
// `simd: false` to take the plain core even where SIMD runs.
export function loadCore(options = {}) {
  if (corePromise === null) {
    const { simd = hasWasmSimd(), ...emscripten } = options;
    corePromise = coreFactory(simd && hasWasmSimd())
      .then((factory) => factory({ ...emscripten }))
      .then((module) => makeCore(module, simd && hasWasmSimd()));
    corePromise.catch(() => {
      corePromise = null;
    });
  }
  return corePromise;
}

function makeCore(module, simd) {
  const c = {
    module,
    simd,
    open: module.cwrap("gr_open", "number", ["string", "string", "string", "string"]),
    close: module.cwrap("gr_close", null, ["number"]),
    width: module.cwrap("gr_width", "number", ["number"]),
    height: module.cwrap("gr_height", "number", ["number"]),
    frames: module.cwrap("gr_frames", "number", ["number"]),
    fpsNumerator: module.cwrap("gr_fps_numerator", "number", ["number"]),
    fpsDenominator: module.cwrap("gr_fps_denominator", "number", ["number"]),
    // Called for every frame, so straight, without cwrap's conversions: its arguments are numbers.
    frameView: module._gr_frame_view,
    lastError: () => module.UTF8ToString(module._gr_last_error()),
    opens: 0,
  };
  makeFolders(module.FS, OPEN_FOLDER);
  return c;
}

function makeFolders(fs, path) {
  let at = "";
  for (const part of path.split("/").filter((p) => p !== "")) {
    at += "/" + part;
    if (!fs.analyzePath(at).exists) fs.mkdir(at);
  }
}

function removeTree(fs, path) {
  if (!fs.analyzePath(path).exists) return;
  if (fs.isDir(fs.stat(path).mode)) {
    for (const name of fs.readdir(path)) {
      if (name !== "." && name !== "..") removeTree(fs, path + "/" + name);
    }
    fs.rmdir(path);
  } else {
    fs.unlink(path);
  }
}

async function bytesOf(value, what) {
  if (value instanceof Uint8Array) return value;
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  if (ArrayBuffer.isView(value)) {
    return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  }
  if (typeof value === "string") return new TextEncoder().encode(value);
  if (typeof Blob !== "undefined" && value instanceof Blob) {
    return new Uint8Array(await value.arrayBuffer());
  }
  throw new TypeError(`${what} must be bytes (Uint8Array, ArrayBuffer, Blob or string)`);
}

// A path inside the game folder as the module's file system takes it: '/'-separated, relative,
// never climbing out of the folder.
function folderPath(path) {
  refuseNul(path, "a gameFolder path");
  const parts = String(path)
    .replace(/\\/g, "/")
    .split("/")
    .filter((p) => p !== "" && p !== ".");
  if (parts.length === 0 || parts.includes("..")) {
    throw new TypeError(`gameFolder path '${path}' must name a file inside the folder`);
  }
  return parts.join("/");
}

// The core takes names as C strings, which would end at a NUL and name another file.
function refuseNul(text, what) {
  if (String(text).includes("\0")) throw new TypeError(`${what} holds a NUL character`);
}

// The movie's file name, only its last part: the extension decides whether it is opened at all.
function movieName(bytes, options) {
  const given = options.name ?? (typeof File !== "undefined" && bytes instanceof File ? bytes.name : "");
  refuseNul(given, "the movie's name");
  const name = String(given).replace(/\\/g, "/").split("/").pop();
  return name === "" || name === "." || name === ".." ? "movie.cmv" : name;
}

// Opens `bytes` (a movie file's bytes) with `look` ({gameFolder, tileset, colors}, any of them).
// options.name is the movie's file name, "movie.cmv" when not given (or a File's own name).
export async function openMovie(bytes, look = {}, options = {}) {
  const core = await loadCore();
  const name = movieName(bytes, options);
  const movie = await bytesOf(bytes, "the movie");
  const files = new Map();
  if (look.gameFolder != null) {
    for (const [path, value] of Object.entries(look.gameFolder)) {
      files.set("df/" + folderPath(path), await bytesOf(value, `gameFolder['${path}']`));
    }
  }
  const tileset = look.tileset != null ? await bytesOf(look.tileset, "the tileset") : null;
  const colors = look.colors != null ? await bytesOf(look.colors, "the colors") : null;
  return openFiles(core, name, movie, files, tileset, colors, look.gameFolder != null);
}

function openFiles(core, name, movie, folderFiles, tileset, colors, hasFolder) {
  const fs = core.module.FS;
  const folder = `${OPEN_FOLDER}/${++core.opens}`;
  try {
    makeFolders(fs, folder);
    const write = (path, data) => {
      const full = folder + "/" + path;
      makeFolders(fs, full.slice(0, full.lastIndexOf("/")));
      fs.writeFile(full, data);
    };
    write(name, movie);
    if (hasFolder) makeFolders(fs, folder + "/df");
    for (const [path, data] of folderFiles) write(path, data);
    // Named for what they hold, so a refusal quotes a name the user recognises.
    const tilesetName = tileset && tileset[0] === 0x42 && tileset[1] === 0x4d ? "tileset.bmp" : "tileset.png";
    if (tileset) write(tilesetName, tileset);
    if (colors) write("colors.txt", colors);
    fs.chdir(folder);
    const handle = core.open(
      name,
      hasFolder ? "df" : BUNDLED_GAME_FOLDER,
      tileset ? tilesetName : null,
      colors ? "colors.txt" : null,
    );
    if (handle === 0) throw new GlyphreelError(core.lastError());
    return new Movie(core, handle);
  } finally {
    // The clip keeps what it needs in memory: the files go as soon as it is made.
    fs.chdir("/");
    removeTree(fs, folder);
  }
}

const forgotten =
  typeof FinalizationRegistry !== "undefined"
    ? new FinalizationRegistry(({ core, handle }) => core.close(handle))
    : null;

export class Movie {
  #core;
  #handle;
  #bytes;
  #view = null;

  constructor(core, handle) {
    this.#core = core;
    this.#handle = handle;
    this.width = core.width(handle);
    this.height = core.height(handle);
    this.frames = core.frames(handle);
    this.fpsNumerator = core.fpsNumerator(handle);
    this.fpsDenominator = core.fpsDenominator(handle);
    this.#bytes = this.width * this.height * 4;
    Object.freeze(this);
    forgotten?.register(this, { core, handle }, this);
  }

  // Frames a second, as a number (fpsNumerator / fpsDenominator).
  get fps() {
    return this.fpsNumerator / this.fpsDenominator;
  }

  #checkFrame(n) {
    if (this.#handle === 0) throw new GlyphreelError("Glyphreel: the movie is closed");
    if (!Number.isInteger(n) || n < 0 || n >= Math.max(this.frames, 1)) {
      throw new RangeError(`frame ${n} is not a frame of this movie (0 to ${Math.max(this.frames, 1) - 1})`);
    }
  }

  // Frame n (0 <= n < frames; 0 for a movie without frames, which shows black) drawn into the
  // movie's own picture, returned as an ImageData over it (R, G, B, A, the top row first) with no
  // copy. It stays valid until the next frameView or drawFrame of this movie, which draws over
  // it: the frame after the one it shows redraws only the cells that changed, so the picture is
  // to be read, never written.
  frameView(n) {
    this.#checkFrame(n);
    const at = this.#core.frameView(this.#handle, n);
    if (at === 0) {
      if (this.#bytes === 0) return { data: new Uint8ClampedArray(0), width: this.width, height: this.height };
      throw new GlyphreelError(this.#core.lastError());
    }
    // Read the heap only now: drawing may have grown the memory, which detaches every view of the
    // old buffer (its length becomes 0), so the view is made again over the new one.
    const heap = this.#core.module.HEAPU8.buffer;
    const view = this.#view;
    if (view === null || view.data.buffer !== heap || view.data.byteOffset !== at || view.data.byteLength === 0) {
      const data = new Uint8ClampedArray(heap, at, this.#bytes);
      this.#view =
        typeof ImageData !== "undefined"
          ? new ImageData(data, this.width, this.height)
          : { data, width: this.width, height: this.height };
    }
    return this.#view;
  }

  // Draws frame n (as frameView) into `rgba`, a Uint8ClampedArray (or Uint8Array) of width x
  // height x 4 bytes: R, G, B, A, the top row first. Returns `rgba`.
  drawFrame(n, rgba) {
    this.#checkFrame(n);
    if (!(rgba instanceof Uint8ClampedArray || rgba instanceof Uint8Array) || rgba.length < this.#bytes) {
      throw new TypeError(`drawFrame needs a Uint8ClampedArray of ${this.#bytes} bytes (width x height x 4)`);
    }
    rgba.set(this.frameView(n).data);
    return rgba;
  }

  // Frees the movie; drawing afterwards is an error. Closing twice does nothing.
  close() {
    if (this.#handle === 0) return;
    forgotten?.unregister(this);
    this.#core.close(this.#handle);
    this.#handle = 0;
    this.#view = null;
  }
}

// For tests and tools that lay files out themselves: Glyphreel(movie, DFdir, tileset, colors)
// with paths in the core's file system (core.module.FS), null for an argument not given.
export function openMoviePaths(core, movie, gameFolder = null, tileset = null, colors = null) {
  const handle = core.open(movie, gameFolder, tileset, colors);
  if (handle === 0) throw new GlyphreelError(core.lastError());
  return new Movie(core, handle);
}
