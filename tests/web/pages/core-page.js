// The page the core's browser tests drive: it loads the module as any page would, and offers
// the tests a few functions that return only small results (digests, messages).
import { openMovie, loadCore, openMoviePaths, GlyphreelError } from "/glyphreel.js";
import { fetchBytes, frameDigests, frameViewDigests } from "./frames.js";

window.frameMd5s = (movieUrl, look, name) => frameDigests(openMovie, movieUrl, look, name);
// Grows the core's memory: blocks are taken until its buffer is replaced, then given back.
function growCoreMemory(module) {
  const before = module.HEAPU8.buffer;
  const blocks = [];
  while (module.HEAPU8.buffer === before) {
    const block = module._malloc(16 << 20);
    if (block === 0) throw new Error("the core's memory did not grow");
    blocks.push(block);
  }
  for (const block of blocks) module._free(block);
}
window.frameViewMd5s = async (movieUrl, look, name, order, growAt) => {
  const { module } = await loadCore();
  const grow = () => growCoreMemory(module);
  return frameViewDigests(openMovie, movieUrl, look, name, order, growAt, grow);
};

// The refusal table in the core's own file system: `tree` lists the fixture tree's folders and
// files (fetched from /tree/), laid out at `root`, which becomes the working folder; each call
// [movie, DFdir, tileset, colors] (null for not given) gives its message, or "(opened)".
window.refusals = async (tree, root, calls) => {
  const core = await loadCore();
  const fs = core.module.FS;
  for (const folder of tree.folders) fs.mkdirTree(`${root}/${folder}`);
  for (const file of tree.files) fs.writeFile(`${root}/${file}`, await fetchBytes(`/tree/${file}`));
  fs.chdir(root);
  try {
    return calls.map((call) => {
      try {
        openMoviePaths(core, ...call).close();
        return "(opened)";
      } catch (error) {
        return error instanceof GlyphreelError ? error.message : `not a GlyphreelError: ${error}`;
      }
    });
  } finally {
    fs.chdir("/");
  }
};

// "?plain" takes the core without SIMD, which engines without it load.
const plain = new URLSearchParams(location.search).has("plain");
window.coreReady = loadCore({ simd: !plain }).then((core) => core.simd !== plain);

// openMovie's own ways of refusing: each case's outcome as "Class: message", and what the core's
// file system still holds afterwards.
window.apiOutcomes = async () => {
  const movie = await fetchBytes("/examples/example.cmv");
  const tileset = await fetchBytes("/examples/fixed-8x13-cp437.png");
  const colors = await fetchBytes("/examples/glyphreel-colors.txt");
  const outcome = async (run) => {
    try {
      return `ok: ${await run()}`;
    } catch (error) {
      return `${error.constructor.name}: ${error.message}`;
    }
  };
  const opened = async (look, options) => {
    const m = await openMovie(movie, look, options);
    const facts = `${m.width}x${m.height} ${m.frames}`;
    m.close();
    return facts;
  };
  const results = {
    name: await outcome(() => opened({}, { name: "fort.txt" })),
    folderName: await outcome(() => opened({}, { name: "some/folder/fort.CCMV" })),
    file: await outcome(() => opened({}, { name: undefined })),
    noInit: await outcome(() => opened({ gameFolder: { "data/init/colors.txt": colors } })),
    badColors: await outcome(() => opened({ colors: "[BLACK_R:0]" })),
    tilesetOnly: await outcome(() => opened({ tileset })),
    notBytes: await outcome(() => opened({ colors: 7 })),
    climbing: await outcome(() => opened({ gameFolder: { "../init.txt": colors } })),
    nul: await outcome(() => opened({}, { name: "m.cmv\0.txt" })),
  };
  const m = await openMovie(movie);
  const rgba = new Uint8ClampedArray(m.width * m.height * 4);
  results.pastTheEnd = await outcome(() => m.drawFrame(m.frames, rgba));
  results.shortBuffer = await outcome(() => m.drawFrame(0, new Uint8ClampedArray(4)));
  m.close();
  results.closed = await outcome(() => m.drawFrame(0, rgba));
  // A movie of no frames (version 10000, 2 x 1 cells, delay 2, no chunk) shows opaque black.
  const empty = await openMovie(new Uint8Array(new Uint32Array([10000, 2, 1, 2]).buffer), {});
  const black = new Uint8ClampedArray(empty.width * empty.height * 4).fill(7);
  empty.drawFrame(0, black);
  results.noFrames = `${empty.width}x${empty.height} ${empty.frames} ${[...new Set(black)].join(",")}`;
  empty.close();
  const core = await loadCore();
  results.leftOver = core.module.FS.readdir("/glyphreel/open").join(" ");
  return results;
};
