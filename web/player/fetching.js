// Files fetched by URL, for the movie and its look, with what a user can act on when they
// cannot be: the server's answer, or that another site's server must allow this one.

// An error of the page's own (a file it could not fetch or read), not the core's refusal.
export class GlyphreelLoadError extends Error {
  constructor(message) {
    super(message);
    this.name = "GlyphreelLoadError";
  }
}

// Where the fetching code runs (a page or a worker): another origin's file needs its server's
// leave, and the browser says only "Failed to fetch" when that is lacking.
function crossOrigin(url) {
  try {
    return typeof location !== "undefined" && new URL(url).origin !== location.origin;
  } catch {
    return false;
  }
}

function fetchFailure(url, what, error) {
  const why = error?.message || String(error);
  if (crossOrigin(url)) {
    return new GlyphreelLoadError(
      `cannot fetch ${what} '${url}': it is on another site (${new URL(url).origin}), whose server ` +
        `must allow other sites to fetch it (CORS: an Access-Control-Allow-Origin header); or the ` +
        `server is not reachable (${why})`);
  }
  return new GlyphreelLoadError(`cannot fetch ${what} '${url}': ${why}`);
}

// The bytes at `url`. `onProgress(loaded, total)` (total 0 when the server does not say) is
// told as they arrive; `signal` cancels the download.
export async function fetchBytes(url, what, { onProgress, signal } = {}) {
  let response;
  try {
    response = await fetch(url, { signal });
  } catch (error) {
    if (error?.name === "AbortError") throw error;
    throw fetchFailure(String(url), what, error);
  }
  if (!response.ok) {
    throw new GlyphreelLoadError(`cannot fetch ${what} '${url}': the server answered ${response.status}`);
  }
  if (!onProgress || !response.body) return new Uint8Array(await response.arrayBuffer());
  const total = Number(response.headers.get("Content-Length")) || 0;
  const chunks = [];
  let loaded = 0;
  try {
    for (const reader = response.body.getReader(); ; ) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      loaded += value.length;
      onProgress(loaded, total);
    }
  } catch (error) {
    if (error?.name === "AbortError") throw error;
    throw new GlyphreelLoadError(`the download of ${what} '${url}' broke off after ${loaded} bytes: ${error.message || error}`);
  }
  if (chunks.length === 1) return chunks[0];
  const bytes = new Uint8Array(loaded);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return bytes;
}

// Fetches what may be missing without failing: a game folder need not hold everything when a
// tileset or palette is given, and the core then says what it lacked.
export async function fetchIfThere(url) {
  try {
    const response = await fetch(url);
    return response.ok ? new Uint8Array(await response.arrayBuffer()) : null;
  } catch {
    return null;
  }
}
