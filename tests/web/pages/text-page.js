// The page the screen-text browser tests drive: a movie's frames as text and its hits, through
// the module as any page takes them.
import { openMovie } from "/glyphreel.js";
import { fetchBytes } from "./frames.js";

async function withMovie(url, name, use) {
  const movie = await openMovie(await fetchBytes(url), {}, { name });
  try {
    return use(movie);
  } finally {
    movie.close();
  }
}

window.framesText = (url, name, frames) => withMovie(url, name, (m) => frames.map((n) => m.frameText(n)));

// Each query's hits, or its error as "Class: message".
window.finds = (url, name, queries) =>
  withMovie(url, name, (m) =>
    queries.map(([text, options]) => {
      try {
        return m.find(text, options);
      } catch (error) {
        return `${error.constructor.name}: ${error.message}`;
      }
    }),
  );

window.textReady = true;
