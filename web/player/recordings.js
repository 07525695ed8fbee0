// Opening a recording as the command would: a zlib-wrapped movie is unwrapped first, and one
// the core refuses as cut off or damaged is offered as what `glyphreel repair` keeps of it.
import { openMovie, GlyphreelError } from "./glyphreel.js";

export function isZlibWrapped(bytes) {
  return bytes.length >= 2 && bytes[0] === 0x78 && bytes[1] === 0x9c;
}

function needsRepair(message) {
  return /cut off|Couldn't decompress frames/.test(message);
}

// Gives {movie, bytes, notices} or, for a movie that repair would mend, {repair: {framesKept,
// dropped, bytes}, error}; the core's other refusals are thrown as they are.
export async function openRecording(bytes, look, name = "movie.cmv") {
  const notices = [];
  if (isZlibWrapped(bytes)) {
    const tools = await import("./movie-tools.js");
    const plain = await tools.unwrapMovie(bytes, name);
    notices.push(
      `${name} was wrapped whole in one zlib stream (as 'glyphreel unwrap' takes it); ` +
        `it was unwrapped here from ${bytes.length} to ${plain.length} bytes`);
    bytes = plain;
  }
  try {
    return { movie: await openMovie(bytes, look, { name }), bytes, notices };
  } catch (error) {
    if (!needsRepair(String(error.message))) throw error;
    const tools = await import("./movie-tools.js");
    let repair;
    try {
      repair = await tools.repairMovie(bytes, name);
    } catch (repairError) {
      throw new GlyphreelError(`${error.message}\n${repairError.message}`);
    }
    // Repair finding nothing to mend would only give the same movie, and the same refusal.
    if (repair.intact) throw error;
    return { repair, error, bytes, notices };
  }
}

// The grid of a movie the core accepted: both kinds keep columns and rows in words 1 and 2.
export function movieGrid(bytes) {
  if (bytes.length < 12) return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return { columns: view.getInt32(4, true), rows: view.getInt32(8, true) };
}

