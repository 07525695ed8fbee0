// Type declarations for glyphreel.js.

/** What a refusal is about, as the core tells it. */
export type RefusalKind =
  | "cmv-cut-off"
  | "ccmv-cut-off"
  | "frames-undecompressed"
  | "movie-zlib-wrapped"
  | "no-game-folder"
  | "no-color-file"
  | "movie-content"
  | "other";

/** A refusal of the core, carrying the plug-in's message ("Glyphreel: ..."). */
export class GlyphreelError extends Error {
  constructor(message: string, facts?: { kind?: RefusalKind; mendedByRepair?: boolean });
  readonly name: "GlyphreelError";
  readonly kind: RefusalKind;
  /** Whether `glyphreel repair` (repairMovie) mends it: a movie cut off or with a chunk broken. */
  readonly mendedByRepair: boolean;
}

/** Bytes as openMovie takes them; a string is taken as UTF-8 text. */
export type Bytes = Uint8Array | ArrayBuffer | ArrayBufferView | Blob | string;

/** What Glyphreel()'s DFdir, tileset and colors mean; any of them may be left out. */
export interface Look {
  /** The game folder's files by their path inside it, e.g. "data/init/init.txt". */
  gameFolder?: Record<string, Bytes>;
  /** A tileset image (PNG or BMP): 16 x 16 glyphs. */
  tileset?: Bytes;
  /** A palette file, as the game's data/init/colors.txt. */
  colors?: Bytes;
}

export interface OpenOptions {
  /** The movie's file name, whose extension must be .cmv or .ccmv; "movie.cmv" by default. */
  name?: string;
}

export interface CoreOptions {
  locateFile?: (name: string, prefix: string) => string;
  wasmBinary?: ArrayBuffer;
  /** false: the plain core even where the engine runs WebAssembly SIMD. */
  simd?: boolean;
}

/** The loaded WebAssembly core (for tools that lay out its files themselves). */
export interface Core {
  readonly module: any;
  /** Whether this is the core with WebAssembly SIMD. */
  readonly simd: boolean;
}

export class Movie {
  private constructor();
  /** The picture's size in pixels: the movie's grid times the glyph size. */
  readonly width: number;
  readonly height: number;
  readonly frames: number;
  readonly fpsNumerator: number;
  readonly fpsDenominator: number;
  /** fpsNumerator / fpsDenominator. */
  readonly fps: number;
  /**
   * Frame n as RGBA, top row first, in the movie's own picture, with no copy: valid until the next
   * frameView or drawFrame of this movie, which draws over it (the next frame redraws only the
   * cells that changed). Read it, never write it. An ImageData (a plain {data, width, height}
   * where ImageData does not exist).
   */
  frameView(n: number): ImageData;
  /** Draws frame n as RGBA, top row first, into rgba (width x height x 4 bytes); returns rgba. */
  drawFrame<T extends Uint8ClampedArray | Uint8Array>(n: number, rgba: T): T;
  /** Frame n's screen as text: its rows, top first, as wide as the grid, each ending "\n". */
  frameText(n: number): string;
  /** The moments `text` was on the screen, in movie order. */
  find(text: string, options?: FindOptions): TextHit[];
  /** Frees the movie. */
  close(): void;
}

export interface FindOptions {
  /** A-Z and a-z alike. */
  ignoreCase?: boolean;
  /** At most this many hits; 0 or left out: all. */
  limit?: number;
}

/** The text at one place over a run of consecutive frames that show it there. */
export interface TextHit {
  frame: number;
  lastFrame: number;
  /** Seconds, when `frame` begins. */
  time: number;
  /** From 0, the top. */
  row: number;
  /** From 0, the left. */
  column: number;
  /** The row's text in `frame`. */
  line: string;
}

/** Whether the engine runs WebAssembly's 128-bit SIMD (and so loads the SIMD core). */
export function hasWasmSimd(): boolean;
export function loadCore(options?: CoreOptions): Promise<Core>;
export function openMovie(bytes: Bytes, look?: Look, options?: OpenOptions): Promise<Movie>;
/**
 * A movie whose bytes come a piece at a time (a download), surveyed as they come: each chunk is
 * checked and counted as soon as its bytes are all in. open() gives what openMovie gives for the
 * same bytes: the same movie, or the same refusal in the same words. The bytes are used up by
 * open(), whatever its outcome, or freed by discard().
 */
export class IncomingMovie {
  readonly framesSurveyed: number;
  readonly bytesIn: number;
  /** Takes the next piece; returns the frames surveyed so far. */
  append(piece: Uint8Array | ArrayBuffer | ArrayBufferView): number;
  open(look?: Look, options?: OpenOptions): Promise<Movie>;
  discard(): void;
}
/** Starts a movie that arrives in pieces; `expectedBytes` (a Content-Length) lets the core take room for it at once. */
export function receiveMovie(options?: { expectedBytes?: number }): Promise<IncomingMovie>;
export function openMoviePaths(
  core: Core,
  movie: string,
  gameFolder?: string | null,
  tileset?: string | null,
  colors?: string | null,
): Movie;

/** Whether the bytes are a movie wrapped whole in one zlib stream, at any level. */
export function looksZlibWrapped(bytes: Bytes): Promise<boolean>;
/** Whether a movie beginning with these bytes may be zlib-wrapped at all: false settles that it is not. */
export function mayBeZlibWrapped(bytes: Bytes): Promise<boolean>;
/** The plain movie inside a zlib-wrapped one, as `glyphreel unwrap` writes it. */
export function unwrapMovie(bytes: Bytes, name?: string): Promise<Uint8Array>;
/** What `glyphreel repair` keeps of a cut-off or damaged movie; throws when nothing is kept. */
export function repairMovie(
  bytes: Bytes,
  name?: string,
): Promise<{ bytes: Uint8Array; framesKept: number; intact: boolean; dropped: string[] }>;
/**
 * The font an init.txt's FULLFONT names, as the plug-in finds it in data/art/: `initText` is the
 * file's bytes (or a string of them, one character a byte); `hasArtFile` says which of the
 * names it may mean the art folder holds.
 */
export function fontFileName(
  initText: Bytes,
  hasArtFile: (name: string) => boolean | Promise<boolean>,
): Promise<string>;
