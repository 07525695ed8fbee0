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
}

/** Shows a movie on a canvas at the movie's own timing. */
export class Player extends EventTarget {
  constructor(canvas: HTMLCanvasElement);
  readonly canvas: HTMLCanvasElement;
  readonly movie: Movie | null;
  /** Takes a movie from openMovie; the one before is closed. */
  setMovie(movie: Movie): void;
  close(): void;
  readonly frames: number;
  readonly fps: number;
  /** Seconds. */
  readonly duration: number;
  readonly currentFrame: number;
  /** Seconds. */
  readonly currentTime: number;
  readonly paused: boolean;
  readonly ended: boolean;
  /** 0.25 to 8. */
  speed: number;
  loop: boolean;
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
 * <glyphreel-player src dfdir tileset colors autoplay loop speed start poster zoom controls>.
 * Events: those of the Player, and "error" / "notice" / "repairable" (CustomEvent, the text or
 * the Repair in `detail`).
 */
export class GlyphreelPlayerElement extends HTMLElement {
  readonly player: Player;
  readonly movie: Movie | null;
  /** The movie's grid in cells. */
  readonly grid: { columns: number; rows: number } | null;
  readonly notices: string[];
  play(): void;
  pause(): void;
  seek(seconds: number): void;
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
  openBytes(bytes: Uint8Array, name: string, look?: Look, missing?: string[]): Promise<void>;
}

declare global {
  interface HTMLElementTagNameMap {
    "glyphreel-player": GlyphreelPlayerElement;
  }
}
