// Opening a recording as the command would: a zlib-wrapped movie is unwrapped first, and one
// the core refuses as cut off or damaged is offered as what `glyphreel repair` keeps of it.
import { openMovie, GlyphreelError, looksZlibWrapped, repairMovie, unwrapMovie } from "./glyphreel.js";

// Whether the movie is wrapped whole in one zlib stream, at any level: the core's answer.
export function isZlibWrapped(bytes) {
  return looksZlibWrapped(bytes);
}

// Gives {movie, bytes, notices} or, for a movie that repair would mend, {repair: {framesKept,
// dropped, bytes}, error}; the core's other refusals are thrown as they are.
export async function openRecording(bytes, look, name = "movie.cmv") {
  const notices = [];
  if (await looksZlibWrapped(bytes)) {
    const plain = await unwrapMovie(bytes, name);
    notices.push(
      `${name} was wrapped whole in one zlib stream (as 'glyphreel unwrap' takes it); ` +
        `it was unwrapped here from ${bytes.length} to ${plain.length} bytes`);
    bytes = plain;
  }
  try {
    return { movie: await openMovie(bytes, look, { name }), bytes, notices };
  } catch (error) {
    return offerRepair(error, bytes, name, notices);
  }
}

// For the core's refusal `error` of `bytes`: {repair: {framesKept, dropped, bytes}, error,
// bytes, notices} when repair would mend the movie; else the refusal is thrown as it is.
export async function offerRepair(error, bytes, name, notices = []) {
  if (!error.mendedByRepair) throw error;
  let repair;
  try {
    repair = await repairMovie(bytes, name);
  } catch (repairError) {
    throw new GlyphreelError(`${error.message}\n${repairError.message}`);
  }
  // Repair finding nothing to mend would only give the same movie, and the same refusal.
  if (repair.intact) throw error;
  return { repair, error, bytes, notices };
}

// The grid of a movie the core accepted: both kinds keep columns and rows in words 1 and 2.
export function movieGrid(bytes) {
  if (bytes.length < 12) return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return { columns: view.getInt32(4, true), rows: view.getInt32(8, true) };
}

