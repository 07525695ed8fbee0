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
// the plug-in's message, what it is about (`kind`, from the core) and whether `glyphreel repair`
// mends it (`mendedByRepair`): the ones of a movie cut off or with a chunk's data broken.
export class GlyphreelError extends Error {
  constructor(message, { kind = "other", mendedByRepair = false } = {}) {
    super(message);
    this.name = "GlyphreelError";
    this.kind = kind;
    this.mendedByRepair = mendedByRepair;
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

// The core with SIMD where the engine has it, the plain one elsewhere. Each is named whole, so
// that a bundler follows both (the bundles carry both inside, their wasm with them).
async function coreFactory(simd) {
  const module = await (simd ? import("./glyphreel-core.js") : import("./glyphreel-core-plain.js"));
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
    refusal: () =>
      new GlyphreelError(module.UTF8ToString(module._gr_last_error()), {
        kind: module.UTF8ToString(module._gr_last_error_kind()),
        mendedByRepair: module._gr_last_error_mended_by_repair() !== 0,
      }),
    arrivalOpen: module.cwrap("gr_arrival_open", "number", ["number", "string", "string", "string", "string"]),
    frameText: module.cwrap("gr_frame_text", "number", ["number", "number"]),
    find: module.cwrap("gr_find", "number", ["number", "string", "number", "number"]),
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
  const files = await lookFiles(look);
  return openFiles(core, name, files, (write, lookPaths) => {
    write(name, movie);
    return core.open(name, ...lookPaths);
  });
}

// The look's files as openFiles lays them out: {folder: Map(path -> bytes), tileset, colors,
// hasFolder}.
async function lookFiles(look) {
  const folder = new Map();
  if (look.gameFolder != null) {
    for (const [path, value] of Object.entries(look.gameFolder)) {
      folder.set("df/" + folderPath(path), await bytesOf(value, `gameFolder['${path}']`));
    }
  }
  const tileset = look.tileset != null ? await bytesOf(look.tileset, "the tileset") : null;
  const colors = look.colors != null ? await bytesOf(look.colors, "the colors") : null;
  return { folder, tileset, colors, hasFolder: look.gameFolder != null };
}

// A movie whose bytes come a piece at a time (a download), surveyed as they come: each piece
// given to append() is copied into the core once, and every chunk it completes is checked and
// counted before append() returns, so that opening, once the last piece is in, has little left
// to do. open() gives what openMovie gives for the same bytes: the same movie, or the same
// refusal in the same words.
export class IncomingMovie {
  #core;
  #handle;
  #framesSurveyed = 0;
  #bytesIn = 0;

  constructor(core, handle) {
    this.#core = core;
    this.#handle = handle;
  }

  // Frames in the chunks wholly in so far, all checked.
  get framesSurveyed() {
    return this.#framesSurveyed;
  }

  get bytesIn() {
    return this.#bytesIn;
  }

  #live() {
    if (this.#handle === 0) throw new GlyphreelError("Glyphreel: the movie's bytes were already used or discarded");
    return this.#core.module;
  }

  // Takes the next piece of the movie (bytes of any kind openMovie takes, but a Blob) and
  // returns the frames surveyed so far.
  append(piece) {
    const module = this.#live();
    const bytes = piece instanceof ArrayBuffer ? new Uint8Array(piece) : ArrayBuffer.isView(piece)
      ? new Uint8Array(piece.buffer, piece.byteOffset, piece.byteLength) : null;
    if (bytes === null) throw new TypeError("a piece of the movie must be bytes (Uint8Array or ArrayBuffer)");
    const at = module._gr_arrival_room(this.#handle, bytes.length);
    if (at === 0) this.#failed();
    // Read the heap only now: making room may have grown the memory.
    module.HEAPU8.set(bytes, at);
    this.#bytesIn += bytes.length;
    const frames = module._gr_arrival_survey(this.#handle);
    if (frames < 0) this.#failed();
    this.#framesSurveyed = frames;
    return frames;
  }

  #failed() {
    this.#handle = 0;
    throw new GlyphreelError(this.#core.lastError());
  }

  // All the bytes are in: opens them with `look` as openMovie does. options.name is the movie's
  // file name ("movie.cmv" when not given). The bytes are used up, whatever the outcome.
  async open(look = {}, options = {}) {
    this.#live();
    const name = movieName(null, options);
    let files;
    try {
      files = await lookFiles(look);
    } catch (error) {
      this.discard();
      throw error;
    }
    const handle = this.#handle;
    this.#handle = 0;
    try {
      return openFiles(this.#core, name, files, (write, lookPaths) => this.#core.arrivalOpen(handle, name, ...lookPaths));
    } finally {
      // Already used up when the core was asked; not when laying the files out failed first.
      this.#core.module._gr_arrival_discard(handle);
    }
  }

  // Frees the bytes taken so far. Discarding twice, or after open(), does nothing.
  discard() {
    if (this.#handle === 0) return;
    this.#core.module._gr_arrival_discard(this.#handle);
    this.#handle = 0;
  }
}

// Starts a movie that will arrive in pieces; options.expectedBytes, when the size is known (a
// download's Content-Length), lets the core take room for it all at once.
export async function receiveMovie(options = {}) {
  const core = await loadCore();
  const expected = Number(options.expectedBytes) || 0;
  const handle = core.module._gr_arrival_begin(expected > 0 ? expected : 0);
  if (handle === 0) throw new GlyphreelError(core.lastError());
  return new IncomingMovie(core, handle);
}

// Lays the look's files out in a folder of their own, and opens the movie there with
// `open(write, [gameFolder, tileset, colors])`, which writes what more it needs through
// `write(path, bytes)` and returns the core's handle (0 for a refusal).
function openFiles(core, name, { folder: folderFiles, tileset, colors, hasFolder }, open) {
  const fs = core.module.FS;
  const folder = `${OPEN_FOLDER}/${++core.opens}`;
  try {
    makeFolders(fs, folder);
    const write = (path, data) => {
      const full = folder + "/" + path;
      makeFolders(fs, full.slice(0, full.lastIndexOf("/")));
      fs.writeFile(full, data);
    };
    if (hasFolder) makeFolders(fs, folder + "/df");
    for (const [path, data] of folderFiles) write(path, data);
    // Named for what they hold, so a refusal quotes a name the user recognises.
    const tilesetName = tileset && tileset[0] === 0x42 && tileset[1] === 0x4d ? "tileset.bmp" : "tileset.png";
    if (tileset) write(tilesetName, tileset);
    if (colors) write("colors.txt", colors);
    fs.chdir(folder);
    const handle = open(write, [
      hasFolder ? "df" : BUNDLED_GAME_FOLDER,
      tileset ? tilesetName : null,
      colors ? "colors.txt" : null,
    ]);
    if (handle === 0) {
      const refusal = core.refusal();
      refusal.message = inUserWords(refusal.message, folder);
      throw refusal;
    }
    return new Movie(core, handle);
  } finally {
    // The clip keeps what it needs in memory: the files go as soon as it is made.
    fs.chdir("/");
    removeTree(fs, folder);
  }
}

// The core names the files it read by their paths in the module's own file system, which the
// user never saw: they are told as the user gave them.
function inUserWords(message, folder) {
  const quoted = (path) => new RegExp(`(?:file )?["']${path.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}/([^"']*)["']`, "g");
  return message
    .replace(quoted(folder + "/df"), (_, path) => `the game folder's ${path}`)
    .replace(quoted(BUNDLED_GAME_FOLDER), (_, path) => `the bundled look's ${path}`)
    .replace(quoted(folder), (_, name) => (/^tileset\.(png|bmp)$/.test(name) ? "the tileset" : name === "colors.txt" ? "the palette" : `'${name}'`));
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

  // The text frame n's screen shows: its rows, top first, each exactly as wide as the grid and
  // followed by "\n", with each cell's code page 437 glyph as its Unicode character.
  frameText(n) {
    if (this.#handle === 0) throw new GlyphreelError("Glyphreel: the movie is closed");
    if (!Number.isInteger(n) || n < 0 || n >= this.frames) {
      throw new RangeError(`frame ${n} is not a frame of this movie (0 to ${this.frames - 1})`);
    }
    const text = this.#core.frameText(this.#handle, n);
    if (text === 0) throw new GlyphreelError(this.#core.lastError());
    return this.#core.module.UTF8ToString(text);
  }

  // The moments `text` was on the screen, in movie order: objects with frame and lastFrame (the
  // run of frames that show it at one place), time (seconds, when frame begins), row and column
  // (from 0, the top left) and line (the row's text). options.ignoreCase takes A-Z and a-z
  // alike; options.limit stops after that many hits.
  find(text, options = {}) {
    if (this.#handle === 0) throw new GlyphreelError("Glyphreel: the movie is closed");
    refuseNul(text, "the text");
    const limit = options.limit ?? 0;
    if (!Number.isInteger(limit) || limit < 0) throw new RangeError(`limit ${limit} is not a count`);
    const json = this.#core.find(this.#handle, String(text), options.ignoreCase ? 1 : 0, limit);
    if (json === 0) throw new GlyphreelError(this.#core.lastError());
    return JSON.parse(this.#core.module.UTF8ToString(json));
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
  if (handle === 0) throw core.refusal();
  return new Movie(core, handle);
}

// ---------------------------------------------------------------------------------------------
// What the page asks the core about files before and besides opening them, so that each rule is
// the command's own.

// Copies `bytes` into the module for the length of `use(pointer)`.
function withBytes(module, bytes, use) {
  const pointer = module._malloc(Math.max(bytes.length, 1));
  if (pointer === 0) throw new GlyphreelError("Glyphreel: out of memory while reading the file");
  try {
    module.HEAPU8.set(bytes, pointer);
    return use(pointer);
  } finally {
    module._free(pointer);
  }
}

// Whether `bytes` are a movie wrapped whole in one zlib stream, at any compression level, as
// `glyphreel unwrap` takes it (only the start is looked at).
export async function looksZlibWrapped(bytes) {
  const { module } = await loadCore();
  const start = (await bytesOf(bytes, "the movie")).subarray(0, 256 * 1024);
  return withBytes(module, start, (pointer) => module._gr_looks_zlib_wrapped(pointer, start.length) !== 0);
}

// Whether a movie that begins with `bytes` (at least its first two) may be zlib-wrapped: false
// settles that it is not, where looksZlibWrapped needs the movie's first 256 KiB to say it is.
export async function mayBeZlibWrapped(bytes) {
  const { module } = await loadCore();
  const start = await bytesOf(bytes, "the movie");
  return start.length >= 2 && module._gr_opens_like_zlib(start[0], start[1]) !== 0;
}

// The font an init.txt's FULLFONT names, as the plug-in finds it in the art folder: the core
// gives the names it may mean in the order they are tried, and `hasArtFile(name)` (which may
// answer with a promise, asking a server) says which of them the folder holds. `initText` is
// the file's bytes, or a string of them one character a byte.
export async function fontFileName(initText, hasArtFile) {
  const { module } = await loadCore();
  const bytes =
    typeof initText === "string"
      ? Uint8Array.from(initText, (c) => c.charCodeAt(0) & 0xff)
      : await bytesOf(initText, "the init text");
  const candidates = withBytes(module, bytes, (pointer) => {
    const answer = module._gr_font_candidates(pointer, bytes.length);
    const names = module.HEAPU8.slice(answer, answer + module._gr_answer_size());
    // One character a byte, as the page names the files of a folder it was given.
    return new TextDecoder("latin1").decode(names).split("\n");
  });
  for (const name of candidates.slice(0, -1)) if (await hasArtFile(name)) return name;
  return candidates[candidates.length - 1];
}

// A name the in-memory file system takes as one plain file name, as the user knows the file.
function plainName(name) {
  const base = String(name || "movie.cmv").split(/[\\/]/).pop().replace(/[^\x20-\x7e]/g, "_");
  return base && base !== "." && base !== ".." ? base : "movie.cmv";
}

async function runTool(entry, bytes, name) {
  const { module } = await loadCore();
  const data = await bytesOf(bytes, "the movie");
  const file = plainName(name);
  const nameBytes = module.lengthBytesUTF8(file) + 1;
  const namePtr = module._malloc(nameBytes);
  try {
    if (namePtr === 0) throw new GlyphreelError("Glyphreel: out of memory while reading the movie");
    module.stringToUTF8(file, namePtr, nameBytes);
    return withBytes(module, data, (dataPtr) => {
      if (module[entry](dataPtr, data.length, namePtr) !== 0) {
        throw new Error("glyphreel: " + module.UTF8ToString(module._gr_tool_error()));
      }
      const out = module._gr_tool_output();
      return {
        bytes: module.HEAPU8.slice(out, out + module._gr_tool_output_size()),
        report: module.UTF8ToString(module._gr_tool_report()),
      };
    });
  } finally {
    module._gr_tool_release();
    if (namePtr !== 0) module._free(namePtr);
  }
}

// The plain movie inside a zlib-wrapped one, as `glyphreel unwrap` writes it.
export async function unwrapMovie(bytes, name) {
  return (await runTool("_gr_tool_unwrap", bytes, name)).bytes;
}

// What `glyphreel repair` keeps of a cut-off or damaged movie: { bytes, framesKept, intact,
// dropped: [sentence, ...] }. Throws, with the command's message, when nothing can be kept.
export async function repairMovie(bytes, name) {
  const result = await runTool("_gr_tool_repair", bytes, name);
  const [kept, ...dropped] = result.report.split("\n");
  return { bytes: result.bytes, framesKept: Number(kept), intact: dropped.length === 0, dropped };
}
