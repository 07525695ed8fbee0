// The worker of worker-page.js: the core in the worker's own thread.
import { openMovie } from "./glyphreel.js";
import { md5Hex } from "./md5.js";

self.onmessage = async ({ data: { bytes, frame } }) => {
  try {
    const movie = await openMovie(bytes, {}, { name: "example.cmv" });
    const rgba = movie.drawFrame(frame, new Uint8Array(movie.width * movie.height * 4));
    movie.close();
    // The command's digests are of B, G, R, A.
    for (let i = 0; i < rgba.length; i += 4) [rgba[i], rgba[i + 2]] = [rgba[i + 2], rgba[i]];
    self.postMessage({ md5: md5Hex(rgba), inWorker: typeof document === "undefined" });
  } catch (error) {
    self.postMessage({ error: String(error?.message ?? error) });
  }
};
