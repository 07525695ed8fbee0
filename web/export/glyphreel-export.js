// Writing a movie to a video file in the page, as `glyphreel render` writes one: MP4 (H.264) or
// WebM (VP9, else VP8) through the browser's WebCodecs encoder and mediabunny's muxer, and GIF
// in the game's own colours through gifenc. Frames equal to the one before are encoded once,
// lasting as long as all of them; 4:2:0 video is enlarged twice (within 4096 x 2304) so that each
// 2 x 2 block sharing one colour sample holds one pixel of the picture.
import {
  BufferTarget,
  Mp4OutputFormat,
  Output,
  Quality,
  VideoSample,
  VideoSampleSource,
  WebMOutputFormat,
  canEncodeVideo,
} from "./vendor/mediabunny.js";
import { GIFEncoder, quantize, applyPalette } from "./vendor/gifenc.js";

const MAX_ENLARGED_WIDTH = 4096;
const MAX_ENLARGED_HEIGHT = 2304;
// GIF delays are whole hundredths of a second and players stretch delays below 2.
const GIF_MAX_FPS = 50;
// The command's default quality: x264's constant rate factor 16, VP9's 24.
const QUANTIZER = { avc: 16, vp9: 24, vp8: 10 };

export class ExportCancelled extends Error {
  constructor() {
    super("the export was cancelled");
    this.name = "ExportCancelled";
  }
}

// The encoded picture of a width x height movie in 4:2:0: enlarged twice where that stays
// within the largest picture players take, then padded to even sides with black.
export function videoSize(width, height) {
  const enlarge = 2 * width <= MAX_ENLARGED_WIDTH && 2 * height <= MAX_ENLARGED_HEIGHT ? 2 : 1;
  const scaledWidth = width * enlarge;
  const scaledHeight = height * enlarge;
  return { enlarge, width: scaledWidth + (scaledWidth % 2), height: scaledHeight + (scaledHeight % 2) };
}

// Which video formats this browser writes at this size: {mp4: codec or null, webm: codec or null}.
export async function videoSupport(width = 1280, height = 720) {
  const size = videoSize(width, height);
  const can = async (codec) => {
    try {
      return await canEncodeVideo(codec, { width: size.width, height: size.height });
    } catch {
      return false;
    }
  };
  if (typeof VideoEncoder === "undefined") return { mp4: null, webm: null };
  return {
    mp4: (await can("avc")) ? "avc" : null,
    webm: (await can("vp9")) ? "vp9" : (await can("vp8")) ? "vp8" : null,
  };
}

function checkRange(movie, from, to) {
  const first = Math.max(0, Math.floor(from ?? 0));
  const end = Math.min(movie.frames, Math.floor(to ?? movie.frames));
  if (!(end > first)) throw new RangeError(`no frames to write between ${from} and ${to} (the movie has ${movie.frames})`);
  return [first, end];
}

function sameFrame(a, b) {
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

// Pixel by pixel into a larger picture: each pixel becomes enlarge x enlarge, the padding black.
function enlargeInto(source, width, height, enlarge, target, targetWidth) {
  if (enlarge === 1 && targetWidth === width) {
    target.set(source);
    return;
  }
  for (let y = 0; y < height; y++) {
    const row = y * enlarge * targetWidth;
    let at = row;
    for (let x = 0; x < width; x++) {
      const pixel = source[y * width + x];
      for (let k = 0; k < enlarge; k++) target[at++] = pixel;
    }
    for (let k = 1; k < enlarge; k++) target.copyWithin(row + k * targetWidth, row, row + targetWidth);
  }
}

// Drives the frames first to end - 1 through `picture(frameIndex, rgba32, run)`, merging runs of
// equal frames: `emit(startFrame, frameCount, rgba32)` gets each distinct picture once.
async function forEachPicture(movie, first, end, { onProgress, signal }, emit) {
  const bytes = movie.width * movie.height * 4;
  let current = new Uint8ClampedArray(bytes);
  let next = new Uint8ClampedArray(bytes);
  let start = first;
  movie.drawFrame(first, current);
  let lastReport = 0;
  for (let n = first + 1; n <= end; n++) {
    if (signal?.aborted) throw new ExportCancelled();
    const more = n < end;
    if (more) movie.drawFrame(n, next);
    if (!more || !sameFrame(new Uint32Array(current.buffer), new Uint32Array(next.buffer))) {
      await emit(start, n - start, current);
      [current, next] = [next, current];
      start = n;
    }
    const now = performance.now();
    if (onProgress && (now - lastReport > 100 || !more)) {
      lastReport = now;
      onProgress((n - first) / (end - first));
      // Lets the page draw its progress bar and take a click on cancel.
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
  }
}

// MP4 (container "mp4", H.264) or WebM ("webm", VP9 or VP8) of frames [from, to). Resolves to
// {blob, size, duration (seconds), pictures, width, height, codec, mimeType}.
export async function exportVideo(movie, { container = "mp4", from, to, onProgress, signal } = {}) {
  const [first, end] = checkRange(movie, from, to);
  const support = await videoSupport(movie.width, movie.height);
  const codec = support[container];
  if (!codec) {
    throw new Error(
      container === "mp4"
        ? "this browser has no H.264 encoder for WebCodecs: write WebM instead"
        : "this browser has no VP9 or VP8 encoder for WebCodecs");
  }
  const size = videoSize(movie.width, movie.height);
  const fps = movie.fpsNumerator / movie.fpsDenominator;
  const output = new Output({
    format: container === "mp4" ? new Mp4OutputFormat({ fastStart: "in-memory" }) : new WebMOutputFormat(),
    target: new BufferTarget(),
  });
  const source = new VideoSampleSource({
    codec,
    quality: new Quality({ quantizer: QUANTIZER[codec], bitrate: Math.min(50e6, size.width * size.height * Math.min(fps, 60) * 0.5) }),
    keyFrameInterval: 10,
    latencyMode: "quality",
  });
  output.addVideoTrack(source, { frameRate: fps });
  await output.start();
  const picture = new Uint32Array(size.width * size.height);
  picture.fill(0xff000000);
  const pictureBytes = new Uint8Array(picture.buffer);
  let pictures = 0;
  // Times in whole microseconds from the first frame: a movie's frame time is a whole number of
  // hundredths of a second, so they are exact.
  const at = (frame) => Math.round(((frame - first) * movie.fpsDenominator * 1e6) / movie.fpsNumerator) / 1e6;
  try {
    await forEachPicture(movie, first, end, { onProgress, signal }, async (start, count, rgba) => {
      enlargeInto(new Uint32Array(rgba.buffer), movie.width, movie.height, size.enlarge, picture, size.width);
      const sample = new VideoSample(pictureBytes, {
        format: "RGBX",
        codedWidth: size.width,
        codedHeight: size.height,
        timestamp: at(start),
        duration: at(start + count) - at(start),
      });
      try {
        await source.add(sample);
      } finally {
        sample.close();
      }
      pictures++;
    });
    if (signal?.aborted) throw new ExportCancelled();
    await output.finalize();
  } catch (error) {
    await output.cancel().catch(() => {});
    throw error;
  }
  const mimeType = await output.getMimeType();
  const blob = new Blob([output.target.buffer], { type: mimeType });
  return {
    blob, size: blob.size, duration: at(end), pictures, width: size.width, height: size.height, codec, mimeType,
  };
}

// The GIF's clock: the movie's own rate, or 50 fps for a faster movie, each tick showing the
// frame current at its time; delays in hundredths of a second, summed so that rounding never
// builds up.
function gifTicks(movie, first, end) {
  const num = movie.fpsNumerator;
  const den = movie.fpsDenominator;
  const faster = den * GIF_MAX_FPS < num;
  if (!faster) return null;
  const startTime = (first * den) / num;
  const endTime = (end * den) / num;
  const ticks = Math.max(1, Math.ceil((endTime - startTime) * GIF_MAX_FPS - 1e-9));
  const frames = [];
  for (let k = 0; k < ticks; k++) {
    frames.push(Math.min(end - 1, first + Math.floor(((k / GIF_MAX_FPS) * num) / den + 1e-9)));
  }
  return frames;
}

// The GIF palette: the picture's own colours when there are at most 256 (a game picture has its
// 16 and what the tileset's shading makes of them), else the nearest 256.
function paletteOf(rgba, known) {
  const pixels = new Uint32Array(rgba.buffer);
  for (let i = 0; i < pixels.length; i++) {
    if (!known.has(pixels[i])) {
      known.set(pixels[i], known.size);
      if (known.size > 256) return null;
    }
  }
  return known;
}

// A GIF of frames [from, to), at most 50 fps. Resolves to {blob, size, duration, pictures,
// width, height, exactColours}.
export async function exportGif(movie, { from, to, onProgress, signal } = {}) {
  const [first, end] = checkRange(movie, from, to);
  const ticks = gifTicks(movie, first, end);
  const tickRate = ticks ? { num: GIF_MAX_FPS, den: 1 } : { num: movie.fpsNumerator, den: movie.fpsDenominator };
  const centiseconds = (tick) => Math.round((tick * tickRate.den * 100) / tickRate.num);
  const gif = GIFEncoder();
  let pictures = 0;
  let exactColours = true;
  let pending = null;  // {rgba copy, startTick}
  const writePending = (endTick) => {
    const { rgba, startTick } = pending;
    const colours = paletteOf(rgba, new Map());
    let palette;
    let index;
    if (colours) {
      palette = [...colours.keys()].map((c) => [c & 0xff, (c >>> 8) & 0xff, (c >>> 16) & 0xff]);
      const pixels = new Uint32Array(rgba.buffer);
      index = new Uint8Array(pixels.length);
      for (let i = 0; i < pixels.length; i++) index[i] = colours.get(pixels[i]);
    } else {
      exactColours = false;
      palette = quantize(rgba, 256, { format: "rgb444" });
      index = applyPalette(rgba, palette, "rgb444");
    }
    gif.writeFrame(index, movie.width, movie.height, {
      palette,
      delay: (centiseconds(endTick) - centiseconds(startTick)) * 10,
      repeat: 0,
    });
    pictures++;
  };
  const addPicture = (startTick, rgba) => {
    if (pending) writePending(startTick);
    pending = { rgba: new Uint8ClampedArray(rgba), startTick };
  };
  let endTick;
  if (!ticks) {
    await forEachPicture(movie, first, end, { onProgress, signal }, (start, count, rgba) => addPicture(start - first, rgba));
    endTick = end - first;
  } else {
    const bytes = movie.width * movie.height * 4;
    let previous = -1;
    let last = new Uint8ClampedArray(bytes);
    const next = new Uint8ClampedArray(bytes);
    let lastReport = 0;
    for (let k = 0; k < ticks.length; k++) {
      if (signal?.aborted) throw new ExportCancelled();
      if (ticks[k] !== previous) {
        movie.drawFrame(ticks[k], next);
        if (previous < 0 || !sameFrame(new Uint32Array(last.buffer), new Uint32Array(next.buffer))) {
          addPicture(k, next);
          last = new Uint8ClampedArray(next);
        }
        previous = ticks[k];
      }
      const now = performance.now();
      if (onProgress && now - lastReport > 100) {
        lastReport = now;
        onProgress(k / ticks.length);
        await new Promise((resolve) => setTimeout(resolve, 0));
      }
    }
    endTick = ticks.length;
  }
  writePending(endTick);
  gif.finish();
  onProgress?.(1);
  const blob = new Blob([gif.bytes()], { type: "image/gif" });
  return {
    blob, size: blob.size, duration: centiseconds(endTick) / 100, pictures, width: movie.width, height: movie.height,
    exactColours,
  };
}
