// What the browser tests' pages share: fetching a movie and a look, and every frame's digest.
import { md5Hex } from "./md5.js";

export async function fetchBytes(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`cannot fetch ${url}: ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

// look: {gameFolder: {path: url}, tileset: url, colors: url}, any of them; urls fetched first.
export async function fetchLook(look) {
  const fetched = {};
  if (look.gameFolder) {
    fetched.gameFolder = {};
    for (const [path, url] of Object.entries(look.gameFolder)) {
      fetched.gameFolder[path] = await fetchBytes(url);
    }
  }
  if (look.tileset) fetched.tileset = await fetchBytes(look.tileset);
  if (look.colors) fetched.colors = await fetchBytes(look.colors);
  return fetched;
}

// Every frame's digest, as `openMovie` (the module's or the bundle's) draws it, in the command's
// order of bytes: B, G, R, A, rows from the top.
export async function frameDigests(openMovie, movieUrl, look, name) {
  const movie = await openMovie(await fetchBytes(movieUrl), await fetchLook(look), { name });
  try {
    const rgba = new Uint8ClampedArray(movie.width * movie.height * 4);
    const md5s = [];
    for (let n = 0; n < movie.frames; n++) {
      movie.drawFrame(n, rgba);
      for (let i = 0; i < rgba.length; i += 4) {
        const red = rgba[i];
        rgba[i] = rgba[i + 2];
        rgba[i + 2] = red;
      }
      md5s.push(md5Hex(rgba));
    }
    const { width, height, frames, fpsNumerator, fpsDenominator } = movie;
    return { width, height, frames, fps: `${fpsNumerator}/${fpsDenominator}`, md5s };
  } finally {
    movie.close();
  }
}
