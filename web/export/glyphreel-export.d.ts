// Type declarations for glyphreel-export.js.
import { Movie } from "./glyphreel.js";

export class ExportCancelled extends Error {
  readonly name: "ExportCancelled";
}

export interface ExportOptions {
  /** The first frame written (0 by default) and the one after the last (the movie's end). */
  from?: number;
  to?: number;
  /** Called now and then with the part done, 0 to 1. */
  onProgress?: (fraction: number) => void;
  /** Aborting it cancels the export with ExportCancelled. */
  signal?: AbortSignal;
}

export interface Written {
  blob: Blob;
  /** Bytes. */
  size: number;
  /** Seconds. */
  duration: number;
  /** Distinct pictures written (runs of equal frames are one). */
  pictures: number;
  width: number;
  height: number;
}

/** The encoded size of a width x height picture in 4:2:0: enlarged twice where it fits, even sides. */
export function videoSize(width: number, height: number): { enlarge: 1 | 2; width: number; height: number };
/** The codecs this browser's WebCodecs encoder writes at that picture size. */
export function videoSupport(width?: number, height?: number): Promise<{ mp4: "avc" | null; webm: "vp9" | "vp8" | null }>;
export function exportVideo(
  movie: Movie,
  options?: ExportOptions & { container?: "mp4" | "webm" },
): Promise<Written & { codec: string; mimeType: string; encoders: number }>;
export function exportGif(movie: Movie, options?: ExportOptions): Promise<Written & { exactColours: boolean }>;
