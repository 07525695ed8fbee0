// Writing a movie to a video file in the page, as `glyphreel render` writes one: MP4 (H.264) or
// WebM (VP9, else VP8) through the browser's WebCodecs encoder and mediabunny's muxer, and GIF
// in the game's own colours through gifenc. Frames equal to the one before are encoded once,
// lasting as long as all of them; 4:2:0 video is enlarged twice (within 4096 x 2304) so that each
// 2 x 2 block sharing one colour sample holds one pixel of the picture.
import {
  BufferTarget,
  EncodedPacket,
  EncodedVideoPacketSource,
  Mp4OutputFormat,
  Output,
  WebMOutputFormat,
  canEncodeVideo,
} from "./vendor/mediabunny.js";
import { GIFEncoder, quantize, applyPalette } from "./vendor/gifenc.js";

const MAX_ENLARGED_WIDTH = 4096;
const MAX_ENLARGED_HEIGHT = 2304;
// GIF delays are whole hundredths of a second and players stretch delays below 2.
const GIF_MAX_FPS = 50;
// A GIF keeps its sides in 16 bits.
const GIF_MAX_SIDE = 65535;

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

const ENCODER_NAMES = { mp4: "H.264", webm: "VP9 or VP8" };

// Why `container` cannot be written at this size: no encoder at all, or one that takes smaller
// pictures only; then the largest of this shape it takes is found and named, so the user knows
// how small a tileset would do (GIF takes any size up to 65535 a side).
async function encoderRefusal(container, width, height) {
  const name = ENCODER_NAMES[container];
  const takes = async (w, h) => {
    const support = await videoSupport(w, h);
    return support[container] !== null;
  };
  if (typeof VideoEncoder === "undefined" || !(await takes(320, 180))) {
    return container === "mp4"
      ? "this browser has no H.264 encoder for WebCodecs: write WebM or GIF instead"
      : "this browser has no VP9 or VP8 encoder for WebCodecs: write MP4 or GIF instead";
  }
  // The largest scale of this picture the encoder takes, to a hundredth.
  let low = 0;
  let high = 1;
  for (let i = 0; i < 7; i++) {
    const mid = (low + high) / 2;
    if (await takes(Math.max(2, Math.floor(width * mid)), Math.max(2, Math.floor(height * mid)))) low = mid;
    else high = mid;
  }
  const size = videoSize(width, height);
  const largest = videoSize(Math.max(2, Math.floor(width * low)), Math.max(2, Math.floor(height * low)));
  return `the picture is too large for this browser's ${name} encoder: it is ${width} x ${height} pixels` +
    (size.enlarge > 1 ? ` (${size.width} x ${size.height} enlarged)` : "") +
    `, and the encoder takes pictures of this shape up to about ${largest.width} x ${largest.height}; ` +
    `a smaller tileset makes a smaller picture, or write a GIF (up to ${GIF_MAX_SIDE} pixels a side)`;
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

// Drives the frames first to end - 1 through `picture(frameIndex, rgba32, run)`, merging runs of
// equal frames: `emit(startFrame, frameCount, rgba32)` gets each distinct picture once.
async function forEachPicture(movie, first, end, { onProgress, signal }, emit) {
  const bytes = movie.width * movie.height * 4;
  let current = new Uint8ClampedArray(bytes);
  let next = new Uint8ClampedArray(bytes);
  let start = first;
  await movie.drawFrame(first, current);
  let lastReport = 0;
  for (let n = first + 1; n <= end; n++) {
    if (signal?.aborted) throw new ExportCancelled();
    const more = n < end;
    if (more) await movie.drawFrame(n, next);
    if (!more || !sameFrame(new Uint32Array(current.buffer), new Uint32Array(next.buffer))) {
      await emit(start, n - start, current);
      [current, next] = [next, current];
      start = n;
    }
    const now = performance.now();
    if (now - lastReport > 100 || !more) {
      lastReport = now;
      onProgress?.((n - first) / (end - first));
      // Lets the page draw its progress bar and take a click on cancel.
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
  }
}

// BT.709 with video levels, as the command tags and converts its MP4 and WebM: the 4:2:0 picture
// straight from the movie's pixels. Enlarged twice, every 2 x 2 block is one pixel, so the
// colour planes are the picture's own size and hold each pixel's colour exactly.
function toI420(rgba, width, height, size, planes) {
  const { enlarge } = size;
  const pixels = new Uint32Array(rgba.buffer);
  const lumaWidth = size.width;
  const chromaWidth = size.width / 2;
  const lumaSize = size.width * size.height;
  const chromaSize = chromaWidth * (size.height / 2);
  const y = planes.subarray(0, lumaSize);
  const u = planes.subarray(lumaSize, lumaSize + chromaSize);
  const v = planes.subarray(lumaSize + chromaSize);
  const luma = (p) => 16 + ((((p & 0xff) * 11966 + ((p >>> 8) & 0xff) * 40254 + ((p >>> 16) & 0xff) * 4064) + 32768) >> 16);
  const cb = (p) => 128 + (((-(p & 0xff) * 6596 - ((p >>> 8) & 0xff) * 22189 + ((p >>> 16) & 0xff) * 28784) + 32768) >> 16);
  const cr = (p) => 128 + ((((p & 0xff) * 28784 - ((p >>> 8) & 0xff) * 26145 - ((p >>> 16) & 0xff) * 2639) + 32768) >> 16);
  if (enlarge === 2) {
    for (let row = 0; row < height; row++) {
      const top = 2 * row * lumaWidth;
      for (let x = 0; x < width; x++) {
        const p = pixels[row * width + x];
        const l = luma(p);
        y[top + 2 * x] = y[top + 2 * x + 1] = y[top + lumaWidth + 2 * x] = y[top + lumaWidth + 2 * x + 1] = l;
        u[row * chromaWidth + x] = cb(p);
        v[row * chromaWidth + x] = cr(p);
      }
    }
    return;
  }
  // Too large to enlarge: each colour sample the average of its 2 x 2 pixels (padding black).
  y.fill(16);
  u.fill(128);
  v.fill(128);
  for (let row = 0; row < height; row++) {
    for (let x = 0; x < width; x++) y[row * lumaWidth + x] = luma(pixels[row * width + x]);
  }
  for (let row = 0; row < size.height / 2; row++) {
    for (let x = 0; x < chromaWidth; x++) {
      let sumU = 0;
      let sumV = 0;
      for (let k = 0; k < 4; k++) {
        const px = Math.min(width - 1, 2 * x + (k & 1));
        const py = Math.min(height - 1, 2 * row + (k >> 1));
        const p = pixels[py * width + px];
        sumU += cb(p);
        sumV += cr(p);
      }
      u[row * chromaWidth + x] = (sumU + 2) >> 2;
      v[row * chromaWidth + x] = (sumV + 2) >> 2;
    }
  }
}

const COLOUR_SPACE = { primaries: "bt709", transfer: "bt709", matrix: "bt709", fullRange: false };

// The codec string: H.264 High at the lowest level that takes the picture at the movie's rate
// (up to 60 fps counted, as players show no more), VP9 profile 0, or VP8.
function codecString(codec, size, fps) {
  if (codec === "vp9") return "vp09.00.51.08";
  if (codec === "vp8") return "vp8";
  const macroblocks = Math.ceil(size.width / 16) * Math.ceil(size.height / 16);
  const perSecond = macroblocks * Math.min(60, Math.ceil(fps));
  const levels = [[31, 3600, 108000], [40, 8192, 245760], [42, 8704, 522240], [50, 22080, 589824], [51, 36864, 983040], [52, 36864, 2073600]];
  const [level] = levels.find(([, frame, rate]) => macroblocks <= frame && perSecond <= rate) ?? levels[levels.length - 1];
  return "avc1.6400" + level.toString(16).padStart(2, "0");
}

// The movie's frames [first, end) cut into `count` spans for encoders side by side; each cut
// moved on past frames equal to the one before it, so a repeated frame is never encoded twice.
async function spans(movie, first, end, count) {
  const bytes = movie.width * movie.height * 4;
  const a = new Uint8ClampedArray(bytes);
  const b = new Uint8ClampedArray(bytes);
  const cuts = [first];
  for (let k = 1; k < count; k++) {
    let cut = Math.max(cuts[cuts.length - 1] + 1, first + Math.round(((end - first) * k) / count));
    if (cut >= end) break;
    await movie.drawFrame(cut - 1, a);
    for (; cut < end; cut++) {
      await movie.drawFrame(cut, b);
      if (!sameFrame(new Uint32Array(a.buffer), new Uint32Array(b.buffer))) break;
    }
    if (cut >= end) break;
    cuts.push(cut);
  }
  cuts.push(end);
  return cuts.slice(0, -1).map((from, i) => [from, cuts[i + 1]]);
}

// Until the encoder takes the next frame from its queue, or a while (an encoder that failed
// takes none, and the caller then sees its error).
function dequeued(encoder) {
  return new Promise((resolve) => {
    if ("ondequeue" in encoder) encoder.addEventListener("dequeue", resolve, { once: true });
    setTimeout(resolve, "ondequeue" in encoder ? 50 : 1);
  });
}

// Encoders side by side: the browser's encoders each take one core, and a long movie has many
// frames to give them.
const MAX_ENCODERS = 4;
const FRAMES_PER_ENCODER = 600;
const KEY_FRAME_SECONDS = 10;

// MP4 (container "mp4", H.264) or WebM ("webm", VP9 or VP8) of frames [from, to). Resolves to
// {blob, size, duration (seconds), pictures, width, height, codec, mimeType}.
export async function exportVideo(movie, { container = "mp4", from, to, onProgress, signal } = {}) {
  const [first, end] = checkRange(movie, from, to);
  const support = await videoSupport(movie.width, movie.height);
  const codec = support[container];
  if (!codec) throw new Error(await encoderRefusal(container, movie.width, movie.height));
  const size = videoSize(movie.width, movie.height);
  const fps = movie.fpsNumerator / movie.fpsDenominator;
  const config = {
    codec: codecString(codec, size, fps),
    width: size.width,
    height: size.height,
    bitrate: Math.round(Math.min(50e6, size.width * size.height * Math.min(fps, 60) * 0.5)),
    latencyMode: "quality",
    // Chromium's H.264 encoder runs a quarter faster so, in files of the same size and colours.
    contentHint: "motion",
    ...(codec === "avc" ? { avc: { format: "avc" } } : {}),
  };
  const supported = await VideoEncoder.isConfigSupported(config);
  if (!supported.supported) throw new Error(`this browser's encoder does not take ${config.codec} at ${size.width} x ${size.height}`);
  // Times in whole microseconds from the first frame: a movie's frame time is a whole number of
  // hundredths of a second, so they are exact.
  const at = (frame) => Math.round(((frame - first) * movie.fpsDenominator * 1e6) / movie.fpsNumerator);
  const cores = typeof navigator !== "undefined" && navigator.hardwareConcurrency ? navigator.hardwareConcurrency : 2;
  const encoders = Math.max(1, Math.min(MAX_ENCODERS, cores - 1, Math.floor((end - first) / FRAMES_PER_ENCODER)));
  const parts = await spans(movie, first, end, encoders);
  let done = 0;
  let lastReport = 0;
  const report = async () => {
    const now = performance.now();
    if (now - lastReport > 100) {
      lastReport = now;
      onProgress?.(done / (end - first));
      // Lets the page draw its progress bar and take a click on cancel.
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
  };
  const live = [];
  const encodeSpan = async ([spanFirst, spanEnd]) => {
    const chunks = [];
    let failure = null;
    const encoder = new VideoEncoder({
      output: (chunk, meta) => chunks.push({ chunk, meta }),
      error: (error) => (failure = error),
    });
    live.push(encoder);
    encoder.configure(config);
    const planes = new Uint8Array(size.width * size.height * 1.5);
    let lastKey = -Infinity;
    await forEachPicture(movie, spanFirst, spanEnd, { signal }, async (start, count, rgba) => {
      if (failure) throw failure;
      toI420(rgba, movie.width, movie.height, size, planes);
      const frame = new VideoFrame(planes, {
        format: "I420", codedWidth: size.width, codedHeight: size.height,
        timestamp: at(start), duration: at(start + count) - at(start), colorSpace: COLOUR_SPACE,
      });
      const key = at(start) - lastKey >= KEY_FRAME_SECONDS * 1e6;
      if (key) lastKey = at(start);
      encoder.encode(frame, { keyFrame: key });
      frame.close();
      done += count;
      while (encoder.encodeQueueSize > 4) await dequeued(encoder);
      await report();
    });
    await encoder.flush();
    if (failure) throw failure;
    encoder.close();
    return chunks;
  };
  let encoded;
  try {
    encoded = await Promise.all(parts.map(encodeSpan));
  } catch (error) {
    for (const encoder of live) if (encoder.state !== "closed") encoder.close();
    throw error;
  }
  if (signal?.aborted) throw new ExportCancelled();
  // One track from the spans, in order: they share one decoder setup (the same encoder settings
  // give the same parameter sets), which is checked rather than trusted.
  const setup = encoded[0][0].meta?.decoderConfig;
  const setupBytes = (meta) => new Uint8Array(meta?.decoderConfig?.description ?? new ArrayBuffer(0)).join(",");
  if (encoded.some((chunks) => setupBytes(chunks[0].meta) !== setupBytes(encoded[0][0].meta))) {
    throw new Error("the browser's encoders disagree about the stream's setup; the video cannot be joined");
  }
  const output = new Output({
    format: container === "mp4" ? new Mp4OutputFormat({ fastStart: "in-memory" }) : new WebMOutputFormat(),
    target: new BufferTarget(),
  });
  const source = new EncodedVideoPacketSource(codec);
  output.addVideoTrack(source, { frameRate: fps });
  await output.start();
  let pictures = 0;
  for (const chunks of encoded) {
    for (const { chunk } of chunks) {
      await source.add(EncodedPacket.fromEncodedChunk(chunk), pictures === 0 ? { decoderConfig: setup } : undefined);
      pictures++;
    }
  }
  await output.finalize();
  onProgress?.(1);
  const mimeType = await output.getMimeType();
  const blob = new Blob([output.target.buffer], { type: mimeType });
  return {
    blob, size: blob.size, duration: at(end) / 1e6, pictures, width: size.width, height: size.height, codec, mimeType,
    encoders: parts.length,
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
  if (movie.width > GIF_MAX_SIDE || movie.height > GIF_MAX_SIDE) {
    throw new RangeError(`the picture is too large for a GIF: it is ${movie.width} x ${movie.height} pixels, and a GIF ` +
      `takes at most ${GIF_MAX_SIDE} pixels a side`);
  }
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
        await movie.drawFrame(ticks[k], next);
        if (previous < 0 || !sameFrame(new Uint32Array(last.buffer), new Uint32Array(next.buffer))) {
          addPicture(k, next);
          last = new Uint8ClampedArray(next);
        }
        previous = ticks[k];
      }
      const now = performance.now();
      if (now - lastReport > 100) {
        lastReport = now;
        onProgress?.(k / ticks.length);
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
