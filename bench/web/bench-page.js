// The browser side of the benchmark: opening and drawing through glyphreel.js as a page does,
// with the bundled look (the same game folder the native side is given).
import { loadCore, openMovie } from "/glyphreel.js";

async function fetchBytes(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`cannot fetch ${url}: ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

// The fastest open of the repeats, in seconds: from the movie's bytes to a movie to draw.
window.benchOpen = async (url, budget) => {
  const bytes = await fetchBytes(url);
  let best = Infinity;
  const start = performance.now();
  for (let run = 0; run < 3 || performance.now() - start < budget * 1000; run++) {
    const t = performance.now();
    const movie = await openMovie(bytes, {}, { name: "movie.cmv" });
    best = Math.min(best, (performance.now() - t) / 1000);
    movie.close();
  }
  return best;
};

// Frames a second drawn through frameView into the movie's own picture, cycling through the
// movie: "draw" takes every other frame (0, 2, 4, ...), never the one after the frame shown, so
// every cell is drawn; "play" takes them in order, redrawing the cells that changed.
window.benchDraw = async (url, budget, way) => {
  const movie = await openMovie(await fetchBytes(url), {}, { name: "movie.cmv" });
  const step = way === "play" ? 1 : 2;
  let drawn = 0;
  const start = performance.now();
  while (drawn < 10 || performance.now() - start < budget * 1000) {
    movie.frameView((step * drawn) % movie.frames);
    drawn++;
  }
  const seconds = (performance.now() - start) / 1000;
  movie.close();
  return drawn / seconds;
};

// Seconds to inflate every chunk of a CMV (version 10000, a 16-byte header) with the browser's
// own DecompressionStream, one chunk after another as a survey would: what the core's compiled-in
// zlib is weighed against.
window.benchBrowserInflate = async (url) => {
  const bytes = await fetchBytes(url);
  const view = new DataView(bytes.buffer);
  const chunks = [];
  for (let at = 16; at + 4 <= bytes.length; ) {
    const length = view.getUint32(at, true);
    chunks.push(bytes.subarray(at + 4, at + 4 + length));
    at += 4 + length;
  }
  const start = performance.now();
  let inflated = 0;
  for (const chunk of chunks) {
    const stream = new Blob([chunk]).stream().pipeThrough(new DecompressionStream("deflate"));
    inflated += (await new Response(stream).arrayBuffer()).byteLength;
  }
  if (inflated === 0) throw new Error("nothing inflated");
  return (performance.now() - start) / 1000;
};

window.benchReady = loadCore().then(() => true);
