// What the player tests look at inside the browser: the pixels a <glyphreel-player> shows, and
// the videos and GIFs the converter writes, decoded by the browser itself.
import { md5Hex } from "/tests/md5.js";

export function player() {
  return document.querySelector("glyphreel-player");
}

// The digest of the picture on the element's canvas in the command's order of bytes (B, G, R, A).
export function shownMd5() {
  const canvas = player().shadowRoot.querySelector("canvas");
  const { data } = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height);
  const bytes = new Uint8Array(data.buffer);
  for (let i = 0; i < bytes.length; i += 4) [bytes[i], bytes[i + 2]] = [bytes[i + 2], bytes[i]];
  return { md5: md5Hex(bytes), frame: player().player.shownFrame, width: canvas.width, height: canvas.height };
}

export function message() {
  const box = player().shadowRoot.querySelector(".message");
  return box.hidden ? "" : box.textContent;
}

export function waitFor(test, what, seconds = 30) {
  return new Promise((resolve, reject) => {
    const began = performance.now();
    const look = () => {
      let value;
      try {
        value = test();
      } catch (error) {
        reject(error);
        return;
      }
      if (value) resolve(value);
      else if (performance.now() - began > seconds * 1000) reject(new Error(`waited ${seconds} s for ${what}; the player says: ${message()}`));
      else setTimeout(look, 20);
    };
    look();
  });
}

// Pixels of the movie's frame n at the middles of a few cells: [x, y, r, g, b], taken where the
// 3 x 3 pixels around are one colour, so 4:2:0 and the encoder's rounding leave them alone.
function samplePoints(rgba, width, height, count = 40) {
  const points = [];
  const pixel = (x, y) => new Uint32Array(rgba.buffer)[y * width + x];
  for (let i = 0; points.length < count && i < 4000; i++) {
    const x = 2 + ((i * 7919) % (width - 4));
    const y = 2 + ((i * 104729) % (height - 4));
    const p = pixel(x, y);
    let flat = true;
    for (let dy = -1; dy <= 1 && flat; dy++) for (let dx = -1; dx <= 1; dx++) if (pixel(x + dx, y + dy) !== p) flat = false;
    if (flat) points.push([x, y, p & 0xff, (p >>> 8) & 0xff, (p >>> 16) & 0xff]);
  }
  return points;
}

async function frameOf(movie, n) {
  const rgba = new Uint8ClampedArray(movie.width * movie.height * 4);
  await movie.drawFrame(n, rgba);
  return rgba;
}

// Largest difference of a channel at the sample points between the movie's frame and a decoded
// picture drawn on `context` at `scale`.
function worstDifference(points, context, scale) {
  let worst = 0;
  for (const [x, y, r, g, b] of points) {
    const [R, G, B] = context.getImageData(x * scale + (scale >> 1), y * scale + (scale >> 1), 1, 1).data;
    worst = Math.max(worst, Math.abs(R - r), Math.abs(G - g), Math.abs(B - b));
  }
  return worst;
}

// Writes `format` of frames [from, to) and plays the result back in a <video>: its size, its
// duration, and at the middle of each of a few frames' times the colours of the movie's frame.
export async function exportAndPlayVideo(format, from, to) {
  const exporter = await import("/glyphreel-export.js");
  const movie = player().movie;
  const written = await exporter.exportVideo(movie, { container: format, from, to });
  const video = document.createElement("video");
  video.muted = true;
  video.src = URL.createObjectURL(written.blob);
  await new Promise((resolve, reject) => {
    video.onloadeddata = resolve;
    video.onerror = () => reject(new Error(`the browser cannot play the ${format} it wrote: ${video.error?.message}`));
  });
  const canvas = document.createElement("canvas");
  canvas.width = video.videoWidth;
  canvas.height = video.videoHeight;
  const context = canvas.getContext("2d", { willReadFrequently: true });
  const frameTime = movie.fpsDenominator / movie.fpsNumerator;
  const checks = [];
  for (const n of [from, Math.floor((from + to) / 2), to - 1]) {
    video.currentTime = (n - from + 0.5) * frameTime;
    await new Promise((resolve) => (video.onseeked = resolve));
    context.drawImage(video, 0, 0);
    const rgba = await frameOf(movie, n);
    const points = samplePoints(rgba, movie.width, movie.height);
    checks.push({ frame: n, worst: worstDifference(points, context, written.width / movie.width), points: points.length });
  }
  return {
    width: video.videoWidth, height: video.videoHeight, duration: video.duration, expectedDuration: (to - from) * frameTime,
    reported: { width: written.width, height: written.height, duration: written.duration, size: written.size, codec: written.codec },
    checks,
  };
}

// Writes a GIF of frames [from, to) and decodes it with the browser's ImageDecoder: every picture
// equal to the movie's frame current at its time, and the delays adding up to the duration.
export async function exportAndDecodeGif(from, to) {
  const exporter = await import("/glyphreel-export.js");
  const movie = player().movie;
  const written = await exporter.exportGif(movie, { from, to });
  const result = { width: 0, height: 0, duration: 0, pictures: 0, differing: [], reported: written, expectedDuration: ((to - from) * movie.fpsDenominator) / movie.fpsNumerator };
  const decoder = new ImageDecoder({ data: await written.blob.arrayBuffer(), type: "image/gif" });
  await decoder.tracks.ready;
  const count = decoder.tracks.selectedTrack.frameCount;
  const canvas = new OffscreenCanvas(movie.width, movie.height);
  const context = canvas.getContext("2d", { willReadFrequently: true });
  let time = 0;
  for (let i = 0; i < count; i++) {
    const { image } = await decoder.decode({ frameIndex: i });
    result.width = image.displayWidth;
    result.height = image.displayHeight;
    context.drawImage(image, 0, 0);
    const shown = new Uint32Array(context.getImageData(0, 0, movie.width, movie.height).data.buffer);
    const n = Math.min(to - 1, from + Math.floor(((time / 1e6) * movie.fpsNumerator) / movie.fpsDenominator + 1e-6));
    const expected = new Uint32Array((await frameOf(movie, n)).buffer);
    if (shown.some((p, k) => p !== expected[k])) result.differing.push(i);
    time += image.duration;
    image.close();
  }
  result.duration = time / 1e6;
  result.pictures = count;
  delete result.reported.blob;
  return result;
}

// An export cancelled once it is under way: it ends with ExportCancelled, and nothing is left
// running (a second export of the same movie completes).
export async function cancelThenExport(format) {
  const exporter = await import("/glyphreel-export.js");
  const movie = player().movie;
  const controller = new AbortController();
  let outcome = "finished";
  try {
    // Cancelled at its first report of progress, when the page could first take a click.
    await (format === "gif" ? exporter.exportGif : exporter.exportVideo)(movie, {
      container: format,
      signal: controller.signal,
      onProgress: () => controller.abort(),
    });
  } catch (error) {
    outcome = error.name;
  }
  const again = await (format === "gif" ? exporter.exportGif : exporter.exportVideo)(movie, { container: format, from: 0, to: 20 });
  return { outcome, again: again.size > 0 };
}
