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

// Frames a second drawn in order into a caller's RGBA buffer, cycling through the movie.
window.benchDraw = async (url, budget) => {
  const movie = await openMovie(await fetchBytes(url), {}, { name: "movie.cmv" });
  const rgba = new Uint8ClampedArray(movie.width * movie.height * 4);
  let drawn = 0;
  const start = performance.now();
  while (drawn < 10 || performance.now() - start < budget * 1000) {
    movie.drawFrame(drawn % movie.frames, rgba);
    drawn++;
  }
  const seconds = (performance.now() - start) / 1000;
  movie.close();
  return drawn / seconds;
};

window.benchReady = loadCore().then(() => true);
