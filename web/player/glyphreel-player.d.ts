// Type declarations for glyphreel-player.js.
import { FindOptions, GlyphreelError, Look, Movie, TextHit, fontFileName, openMovie } from "./glyphreel.js";

export { GlyphreelError, fontFileName, openMovie };

export const MIN_SPEED: 0.25;
export const MAX_SPEED: 8;
export const SPEEDS: readonly number[];
/** The keyboard shortcuts: [keys, what they do]. */
export const SHORTCUTS: readonly [string, string][];

/** "83.5", "1:23", "1:02:03.5" give seconds; "f120" gives frame 120; anything else null. */
export function parseTime(text: string | null | undefined): { seconds: number } | { frame: number } | null;
export function formatTime(seconds: number): string;
export function clampSpeed(speed: unknown): number;
/** "fit", "fit-width", "fit-height" or a whole zoom "1" to "16"; anything else null. */
export function parseZoom(text: string | null | undefined): string | null;
/** "0:10 Siege, 1:30 The flood": the markers, and a sentence for each part that is none. */
export function parseMarkers(text: string | null | undefined, label?: string): {
  markers: { time: { seconds: number } | { frame: number }; label: string }[];
  problems: string[];
};
/** What is wrong with `label`=`text` and what would be taken, or null when it can be used. */
export function timeProblem(label: string, text: string): string | null;
export function speedProblem(label: string, text: string): string | null;
export function zoomProblem(label: string, text: string): string | null;

/** A file the page could not fetch or read (not a refusal of the core). */
export class GlyphreelLoadError extends Error {
  readonly name: "GlyphreelLoadError";
}


/** The look from URLs (relative to `base`); what the game folder lacks is listed in `missing`. */
export function fetchLook(
  urls: { dfdir?: string | null; tileset?: string | null; colors?: string | null },
  base?: string | URL,
): Promise<{ look: Look; missing: string[] }>;
/** The look from a picked or dropped game folder's files (paths as the folder gives them). */
export function lookFromFolder(files: { path: string; file: Blob }[]): Promise<Look>;
/** The files of a folder dropped on a page (only those on the way to data/init and data/art). */
export function filesFromDroppedEntry(entry: FileSystemEntry): Promise<{ path: string; file: File }[]>;

/** Whether the movie is wrapped whole in one zlib stream, at any level (the core's answer). */
export function isZlibWrapped(bytes: Uint8Array): Promise<boolean>;
export interface Repair {
  /** The movie `glyphreel repair` writes, and how many whole frames it keeps. */
  bytes: Uint8Array;
  framesKept: number;
  intact: boolean;
  /** What was left out and why, one sentence each. */
  dropped: string[];
}
/**
 * Opens a recording as the command would: a zlib-wrapped movie is unwrapped first (told in
 * `notices`); one the core refuses as cut off or damaged comes back as `repair` with the refusal.
 */
export function openRecording(
  bytes: Uint8Array,
  look?: Look,
  name?: string,
): Promise<
  | { movie: Movie; bytes: Uint8Array; notices: string[]; repair?: undefined }
  | { repair: Repair; error: Error; bytes: Uint8Array; notices: string[]; movie?: undefined }
>;
export function movieGrid(bytes: Uint8Array): { columns: number; rows: number } | null;

export interface PlayerEventMap {
  loadedmetadata: Event;
  play: Event;
  pause: Event;
  timeupdate: Event;
  seeked: Event;
  ended: Event;
  ratechange: Event;
  loopchange: Event;
  /** A marker's frame reached, by playing or a jump. */
  marker: CustomEvent<{ index: number; frame: number; label: string }>;
  /** Drawing a frame failed: the message in `detail`. */
  error: CustomEvent<string>;
}

/**
 * A movie opened in a worker of its own (as openInWorker gives it): its frames come back later,
 * and close() ends the worker, giving all its memory back.
 */
export interface WorkerMovie {
  readonly width: number;
  readonly height: number;
  readonly frames: number;
  readonly fpsNumerator: number;
  readonly fpsDenominator: number;
  readonly fps: number;
  readonly grid: { columns: number; rows: number } | null;
  readonly closed: boolean;
  /** Frame n copied into `rgba` (width x height x 4 bytes), which is given back. */
  drawFrame(n: number, rgba: Uint8ClampedArray | Uint8Array): Promise<Uint8ClampedArray | Uint8Array>;
  /** Frame n over a buffer of the movie's; give it back with release() once it is drawn. */
  frameImage(n: number): Promise<ImageData>;
  release(image: ImageData): void;
  /** As Movie.frameText and Movie.find, answered later. */
  frameText(n: number): Promise<string>;
  /** The text of frame n when it is the frame last drawn (it comes with the picture), or null. */
  shownText(n: number): string | null;
  find(text: string, options?: FindOptions): Promise<TextHit[]>;
  /** The bytes the worker's core holds. */
  memory(): Promise<{ wasmBytes: number }>;
  close(): void;
}

/**
 * How far opening has come: bytes downloaded ("download") or read ("open") of `total` (0 when
 * the server does not say), and the frames surveyed so far in the chunks wholly in, which opening
 * checks as they arrive (null while they are not: a zlib-wrapped movie, which is unwrapped once
 * it is all in, or before its first 256 KiB are in).
 */
export interface OpeningProgress {
  phase: "download" | "open";
  loaded: number;
  total: number;
  frames: number | null;
}

/**
 * Opens a movie in a worker of its own: `source` its URL, a Blob or bytes; `look` the files
 * as openMovie takes them or the URLs as fetchLook takes them. A movie repair would mend comes
 * back as `repair`, with open() for what it keeps. `signal` cancels, ending the worker.
 */
export function openInWorker(
  source: { url: string } | { blob: Blob } | { bytes: Uint8Array },
  look: { files: Look } | { urls: { dfdir?: string | null; tileset?: string | null; colors?: string | null }; base: string },
  name: string,
  options?: { onProgress?: (progress: OpeningProgress) => void; signal?: AbortSignal },
): Promise<
  | { movie: WorkerMovie; notices: string[]; repair?: undefined }
  | { repair: { framesKept: number; dropped: string[]; open(): Promise<WorkerMovie>; close(): void }; message: string; notices: string[]; movie?: undefined }
>;

/** The largest picture a browser's canvas is sure to take. */
export const MAX_CANVAS_SIDE: number;
export const MAX_CANVAS_PIXELS: number;
/** Why a width x height picture cannot be shown on a canvas, or null when it can. */
export function canvasRefusal(width: number, height: number): string | null;

/** Shows a movie on a canvas at the movie's own timing. */
export class Player extends EventTarget {
  constructor(canvas: HTMLCanvasElement);
  readonly canvas: HTMLCanvasElement;
  readonly movie: Movie | WorkerMovie | null;
  /**
   * Takes a movie from openMovie or a WorkerMovie; the one before is closed. A picture larger
   * than a browser's canvas takes is refused with a GlyphreelError naming both sizes.
   */
  setMovie(movie: Movie | WorkerMovie): void;
  close(): void;
  readonly frames: number;
  readonly fps: number;
  /** Seconds. */
  readonly duration: number;
  readonly currentFrame: number;
  /** The frame on the canvas (-1 before the first is drawn): a WorkerMovie's come later. */
  readonly shownFrame: number;
  /** Seconds. */
  readonly currentTime: number;
  readonly paused: boolean;
  readonly ended: boolean;
  /** 0.25 to 8. */
  speed: number;
  loop: boolean;
  /** How many times a looping movie plays in all; Infinity (the default) until paused. */
  loopCount: number;
  /** Named places, in frame order. */
  markers: { frame: number; label: string }[];
  /** To the next marker (1) or the one before (-1); false when there is none that way. */
  jumpToMarker(direction: 1 | -1): boolean;
  play(): void;
  pause(): void;
  toggle(): void;
  seek(seconds: number): void;
  seekFrame(frame: number): void;
  /** One frame on (or back, for a negative count), paused. */
  step(frames?: number): void;
  /** The keyboard shortcuts; true when the key was one. */
  handleKey(event: KeyboardEvent, actions?: { fullscreen?: () => void; zoom?: (direction: 1 | -1) => void }): boolean;
  addEventListener<K extends keyof PlayerEventMap>(type: K, listener: (event: PlayerEventMap[K]) => void, options?: boolean | AddEventListenerOptions): void;
  addEventListener(type: string, listener: EventListenerOrEventListenerObject | null, options?: boolean | AddEventListenerOptions): void;
}

/**
 * <glyphreel-player src dfdir tileset colors autoplay loop speed start poster zoom markers
 * preload controls>. The movie opens and draws in a worker of the element's own.
 * Events: those of the Player, and "error" / "notice" (CustomEvent, the text in `detail`),
 * "repairable" ({framesKept, dropped}) and "progress" (an OpeningProgress).
 */
export class GlyphreelPlayerElement extends HTMLElement {
  readonly player: Player;
  readonly movie: WorkerMovie | null;
  /** The markers attribute's, in the open movie's frames. */
  readonly markers: { time: number; frame: number; label: string }[];
  /** The movie's grid in cells. */
  readonly grid: { columns: number; rows: number } | null;
  readonly notices: string[];
  /** Plays; with preload="none", loads the movie first. */
  play(): void;
  pause(): void;
  toggle(): void;
  seek(seconds: number): void;
  /** Cancels a download or an opening under way. */
  cancel(): void;
  /** Ends the movie's worker (removing the element does too). */
  dispose(): void;
  /** The moments `text` was on the screen, in movie order. */
  find(text: string, options?: FindOptions): Promise<TextHit[]>;
  /** The shown frame's text, rows ending "\n"; or only a rectangle of its cells. */
  frameText(cells?: { column: number; row: number; columns: number; rows: number } | null): string;
  /** The cell of the grid under a point of the page, or null. */
  cellAt(clientX: number, clientY: number): { column: number; row: number } | null;
  /** Marks the hits on the seek bar; none clears them. */
  showHits(hits?: TextHit[]): void;
  toggleFullscreen(): void;
  handleKey(event: KeyboardEvent): boolean;
  /** A message in place of the picture. */
  showMessage(text: string, kind?: "error" | "info", action?: { label: string; run: () => void }): void;
  /** Opens a recording the page holds, with the look given (the bundled look by default). */
  openBytes(bytes: Uint8Array | Blob, name: string, look?: Look, missing?: string[]): Promise<void>;
}

declare global {
  interface HTMLElementTagNameMap {
    "glyphreel-player": GlyphreelPlayerElement;
  }
}
