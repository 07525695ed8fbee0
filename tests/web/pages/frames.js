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

// The digest of the picture's bytes, R, G, B, A, in the command's order: B, G, R, A.
function digestOf(rgba) {
  const bgra = new Uint8Array(rgba.length);
  for (let i = 0; i < rgba.length; i += 4) {
    bgra[i] = rgba[i + 2];
    bgra[i + 1] = rgba[i + 1];
    bgra[i + 2] = rgba[i];
    bgra[i + 3] = rgba[i + 3];
  }
  return md5Hex(bgra);
}

// The digests of frameView's pictures for the frames of `order`, one after another. Before step
// `growAt`, grow() grows the core's memory: the view must then come over the new memory, never a
// detached one, and at every other step it is the same view.
export async function frameViewDigests(openMovie, movieUrl, look, name, order, growAt, grow) {
  const movie = await openMovie(await fetchBytes(movieUrl), await fetchLook(look), { name });
  try {
    const md5s = [];
    let previous = null;
    for (let i = 0; i < order.length; i++) {
      if (i === growAt) grow();
      const view = movie.frameView(order[i]);
      if (view.data.length !== movie.width * movie.height * 4) throw new Error(`step ${i}: a view of ${view.data.length} bytes`);
      if (previous !== null && (previous !== view) !== (i === growAt)) {
        throw new Error(`step ${i}: ${i === growAt ? "the same view after the memory grew" : "a new view with no growth"}`);
      }
      previous = view;
      md5s.push(digestOf(view.data));
    }
    return md5s;
  } finally {
    movie.close();
  }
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
