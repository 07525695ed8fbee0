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

// The bytes at `url`; `signal` cancels the download.
export function fetchBytes(url, what, { signal } = {}) {
  return fetchPieces(url, what, { signal });
}

// The bytes at `url` handed to `onPiece(piece, loaded, total)` (total 0 when the server does not
// say) as they arrive, each awaited before the next is read; resolves to the count of bytes
// loaded. Without onPiece, resolves to all the bytes.
export async function fetchPieces(url, what, { onPiece, signal } = {}) {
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
  const total = Number(response.headers.get("Content-Length")) || 0;
  if (!onPiece) return new Uint8Array(await response.arrayBuffer());
  if (!response.body) {
    const bytes = new Uint8Array(await response.arrayBuffer());
    await onPiece(bytes, bytes.length, total);
    return bytes.length;
  }
  let loaded = 0;
  const reader = response.body.getReader();
  for (;;) {
    let next;
    try {
      next = await reader.read();
    } catch (error) {
      if (error?.name === "AbortError") throw error;
      throw new GlyphreelLoadError(`the download of ${what} '${url}' broke off after ${loaded} bytes: ${error.message || error}`);
    }
    if (next.done) return loaded;
    loaded += next.value.length;
    try {
      await onPiece(next.value, loaded, total);
    } catch (error) {
      reader.cancel().catch(() => {});
      throw error;
    }
  }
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
