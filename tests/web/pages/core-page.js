// The page the core's browser tests drive: it loads the module as any page would, and offers
// the tests a few functions that return only small results (digests, messages).
import { openMovie, loadCore, openMoviePaths, GlyphreelError } from "/glyphreel.js";
import { md5Hex } from "./md5.js";

async function fetchBytes(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`cannot fetch ${url}: ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

// look: {gameFolder: {path: url}, tileset: url, colors: url}, any of them; urls fetched first.
async function fetchLook(look) {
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

// Every frame's digest in the command's order of bytes: B, G, R, A, rows from the top.
window.frameMd5s = async (movieUrl, look, name) => {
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
  };
  const m = await openMovie(movie);
  const rgba = new Uint8ClampedArray(m.width * m.height * 4);
  results.pastTheEnd = await outcome(() => m.drawFrame(m.frames, rgba));
  results.shortBuffer = await outcome(() => m.drawFrame(0, new Uint8ClampedArray(4)));
  m.close();
  results.closed = await outcome(() => m.drawFrame(0, rgba));
  const core = await loadCore();
  results.leftOver = core.module.FS.readdir("/glyphreel/open").join(" ");
  return results;
};
