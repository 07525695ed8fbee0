// The command's `unwrap` and `repair` in the page, from a small WebAssembly module of their own
// that is loaded only when a movie needs one of them.
import GlyphreelTools from "./glyphreel-tools.js";

let tools = null;

function loadTools() {
  if (!tools) tools = GlyphreelTools();
  return tools;
}

// A zlib stream at the very start: the whole movie was wrapped by some tool after recording.
export function isZlibWrapped(bytes) {
  return bytes.length >= 2 && bytes[0] === 0x78 && bytes[1] === 0x9c;
}

// A name the in-memory file system takes as one plain file name, as the user knows the file.
function plainName(name) {
  const base = String(name || "movie.cmv").split(/[\\/]/).pop().replace(/[^\x20-\x7e]/g, "_");
  return base && base !== "." && base !== ".." ? base : "movie.cmv";
}

async function run(entry, bytes, name) {
  const core = await loadTools();
  const file = plainName(name);
  const nameBytes = core.lengthBytesUTF8(file) + 1;
  const namePtr = core._malloc(nameBytes);
  const dataPtr = core._malloc(Math.max(bytes.length, 1));
  try {
    if (!namePtr || !dataPtr) throw new Error("not enough memory to hold the movie");
    core.stringToUTF8(file, namePtr, nameBytes);
    core.HEAPU8.set(bytes, dataPtr);
    const status = core[entry](dataPtr, bytes.length, namePtr);
    if (status !== 0) throw new Error("glyphreel: " + core.UTF8ToString(core._gr_tool_error()));
    const out = core.HEAPU8.slice(core._gr_tool_output(), core._gr_tool_output() + core._gr_tool_output_size());
    return { bytes: out, report: core.UTF8ToString(core._gr_tool_report()) };
  } finally {
    core._gr_tool_release();
    if (dataPtr) core._free(dataPtr);
    if (namePtr) core._free(namePtr);
  }
}

// The plain movie inside a zlib-wrapped one, as `glyphreel unwrap` writes it.
export async function unwrapMovie(bytes, name) {
  return (await run("_gr_tool_unwrap", bytes, name)).bytes;
}

// What `glyphreel repair` keeps of a cut-off or damaged movie: { bytes, framesKept, intact,
// dropped: [sentence, ...] }. Throws, with the command's message, when nothing can be kept.
export async function repairMovie(bytes, name) {
  const result = await run("_gr_tool_repair", bytes, name);
  const [kept, ...dropped] = result.report.split("\n");
  return { bytes: result.bytes, framesKept: Number(kept), intact: dropped.length === 0, dropped };
}
