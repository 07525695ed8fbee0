// Type declarations for glyphreel.js.

/** A refusal of the core, carrying the plug-in's message ("Glyphreel: ..."). */
export class GlyphreelError extends Error {
  constructor(message: string);
  readonly name: "GlyphreelError";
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
  /** Frees the movie. */
  close(): void;
}

/** Whether the engine runs WebAssembly's 128-bit SIMD (and so loads the SIMD core). */
export function hasWasmSimd(): boolean;
export function loadCore(options?: CoreOptions): Promise<Core>;
export function openMovie(bytes: Bytes, look?: Look, options?: OpenOptions): Promise<Movie>;
export function openMoviePaths(
  core: Core,
  movie: string,
  gameFolder?: string | null,
  tileset?: string | null,
  colors?: string | null,
): Movie;
