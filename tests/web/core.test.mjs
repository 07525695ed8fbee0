// The WebAssembly core in real browsers (Debian's chromium and firefox-esr): every frame of the
// game's three movies and of the bundled example equal to the command's `--framemd5` for the same
// movie and look, and the refusal table every face of the plug-in shares, with the same messages.
//   node --test tests/web/         (after web/build.sh and the native build)
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, relative } from "node:path";
import { deflateSync } from "node:zlib";
import {
  browserNames,
  commandFrameMd5,
  dfdata,
  launchBrowser,
  nativeBuild,
  openPage,
  startServer,
  top,
  webBuild,
} from "./harness.mjs";

const examples = join(top, "examples");
const gameMovies = ["dwarf_fortress.cmv", "toadyone.cmv", "bay12games.cmv"];
const haveDfdata = existsSync(join(dfdata, "data/init/init.txt"));
const tree = mkdtempSync(join(tmpdir(), "glyphreel-web-tree-"));
let server;
let refusalCases;

function filesUnder(root, folder = root, found = { files: [], folders: [] }) {
  for (const name of readdirSync(folder)) {
    const path = join(folder, name);
    const stat = statSync(path);
    if (stat.isDirectory()) {
      found.folders.push(relative(root, path));
      filesUnder(root, path, found);
    } else {
      found.files.push(relative(root, path));
    }
  }
  return found;
}

// The refusal table as the native tool writes it: the fixture tree in `tree`, the cases on
// standard output, each with its expected message worked out natively.
function refusalTable() {
  const tool = join(nativeBuild, "tests/web/web_refusal_cases");
  const text = execFileSync(tool, [tree, "/tree"], { encoding: "utf8" });
  return JSON.parse(text);
}

before(async () => {
  refusalCases = refusalTable();
  server = await startServer({
    "/": webBuild,
    "/tests/": join(top, "tests/web/pages"),
    "/examples/": examples,
    "/dfdata/": dfdata,
    "/tree/": tree,
  });
});

after(async () => {
  await server?.close();
  rmSync(tree, { recursive: true, force: true });
});

// A 24-bit BMP (the game's kind of font file) stretched to glyphs `glyphWidth` wide, nearest
// pixel: as many kinds of pixel as the original, in glyphs of another width.
function stretchedBmp(from, to, glyphWidth) {
  const bmp = readFileSync(from);
  const offset = bmp.readUInt32LE(10), width = bmp.readInt32LE(18), height = bmp.readInt32LE(22);
  const newWidth = glyphWidth * 16;
  const rowIn = Math.ceil((width * 3) / 4) * 4, rowOut = Math.ceil((newWidth * 3) / 4) * 4;
  const out = Buffer.alloc(54 + rowOut * height);
  bmp.copy(out, 0, 0, 54);
  out.writeUInt32LE(out.length, 2);
  out.writeUInt32LE(54, 10);
  out.writeInt32LE(newWidth, 18);
  out.writeUInt32LE(rowOut * height, 34);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < newWidth; x++) {
      bmp.copy(out, 54 + y * rowOut + 3 * x, offset + y * rowIn + 3 * Math.floor((x * width) / newWidth), offset + y * rowIn + 3 * Math.floor((x * width) / newWidth) + 3);
    }
  }
  writeFileSync(to, out);
}

// A CMV of 1 x 1 cells (2 bytes a frame) whose chunks hold `framesPerChunk` frames each: their
// inflated lengths fall on both sides of the SIMD core's 16-byte Adler-32 steps and of zlib's
// 5552-byte reduction. With `spoil`, that chunk's check (the stream's last byte) is wrong.
function writeChunkLengthsCmv(path, framesPerChunk, spoil = -1) {
  const parts = [Buffer.from(new Int32Array([10000, 1, 1, 2]).buffer)];
  framesPerChunk.forEach((frames, c) => {
    const cells = Buffer.alloc(2 * frames);
    for (let i = 0; i < cells.length; i++) cells[i] = (i * 151 + c * 7 + (i >> 9)) & 0xff;
    const stream = deflateSync(cells);
    if (c === spoil) stream[stream.length - 1] ^= 1;
    const length = Buffer.alloc(4);
    length.writeUInt32LE(stream.length);
    parts.push(length, stream);
  });
  writeFileSync(path, Buffer.concat(parts));
}

// The bundled look's tileset and palette, as the command is given them.
const bundledLook = ["--tileset", join(examples, "fixed-8x13-cp437.png"), "--colors", join(examples, "glyphreel-colors.txt")];
// The command's digests of the example with the bundled look.
function exampleDigests() {
  return commandFrameMd5(join(examples, "example.cmv"), bundledLook);
}

// The game folder as a dropped folder gives it: every file but the movies, by its path inside.
function gameFolderLook() {
  const gameFolder = {};
  for (const file of filesUnder(dfdata).files) {
    if (!file.startsWith("data/initial_movies/")) gameFolder[file] = `/dfdata/${file}`;
  }
  return { gameFolder };
}

for (const name of browserNames) {
  test(`the core in ${name}`, async (t) => {
    const browser = await launchBrowser(name);
    try {
      const page = await openPage(browser, `${server.url}/tests/core.html`);
      assert.equal(await page.evaluate(() => window.coreReady), true, "the SIMD core is loaded");

      const same = async (what, movieUrl, look, expected, movieName) => {
        const drawn = await page.evaluate((u, l, n) => window.frameMd5s(u, l, n), movieUrl, look, movieName);
        assert.equal(`${drawn.width}x${drawn.height} ${drawn.fps}`, `${expected.width}x${expected.height} ${expected.fps}`, what);
        assert.equal(drawn.frames, expected.frames, what);
        const first = drawn.md5s.findIndex((md5, n) => md5 !== expected.md5s[n]);
        assert.equal(first, -1, `${what}: frame ${first} differs from the command's`);
      };

      await t.test("the bundled example with the bundled look", async () => {
        const expected = exampleDigests();
        await same("example.cmv", "/examples/example.cmv", {}, expected, "example.cmv");
        // The same tileset and palette given by the page itself.
        await same("example.cmv, look given", "/examples/example.cmv",
          { tileset: "/examples/fixed-8x13-cp437.png", colors: "/examples/glyphreel-colors.txt" },
          expected, "example.cmv");
      });

      await t.test("the game's movies with the game folder", { skip: !haveDfdata && `no game folder at ${dfdata}` }, async () => {
        const look = gameFolderLook();
        for (const movie of gameMovies) {
          const path = join(dfdata, "data/initial_movies", movie);
          const expected = commandFrameMd5(path, ["--dfdir", dfdata]);
          await same(movie, `/dfdata/data/initial_movies/${movie}`, look, expected, movie);
        }
      });

      await t.test("frameView in order and after random seeks", { skip: !haveDfdata && `no game folder at ${dfdata}` }, async () => {
        const look = gameFolderLook();
        for (const movie of gameMovies) {
          const expected = commandFrameMd5(join(dfdata, "data/initial_movies", movie), ["--dfdir", dfdata]);
          const last = expected.frames - 1;
          // Every frame in order, then jumps, steps back, the same frame again and runs ahead.
          let state = expected.frames * 7919;
          const random = (n) => (state = (state * 1103515245 + 12345) % 2147483648) % n;
          const order = [...Array(expected.frames).keys()];
          for (let i = 0; i < 400; i++) {
            const at = order[order.length - 1];
            const step = random(6);
            order.push(step === 0 ? random(expected.frames) : step === 1 ? at : step === 2 ? Math.max(at - 1, 0) : Math.min(at + 1, last));
          }
          const growAt = expected.frames + 200;
          const md5s = await page.evaluate((u, l, n, o, g) => window.frameViewMd5s(u, l, n, o, g),
            `/dfdata/data/initial_movies/${movie}`, look, movie, order, growAt);
          const first = md5s.findIndex((md5, i) => md5 !== expected.md5s[order[i]]);
          assert.equal(first, -1, `${movie}: step ${first} (frame ${order[first]}) differs from the command's`);
        }
      });

      await t.test("glyphs 16, 8, 10, 12 and 2 pixels wide", { skip: !haveDfdata && `no game folder at ${dfdata}` }, async () => {
        const movie = join(dfdata, "data/initial_movies/toadyone.cmv");
        for (const font of ["curses_square_16x16.bmp", "curses_640x300.bmp"]) {
          const tileset = join(dfdata, "data/art", font);
          const expected = commandFrameMd5(movie, ["--dfdir", dfdata, "--tileset", tileset]);
          await same(`toadyone.cmv with ${font}`, "/dfdata/data/initial_movies/toadyone.cmv",
            { ...gameFolderLook(), tileset: `/dfdata/data/art/${font}` }, expected, "toadyone.cmv");
        }
        // The game's font of two kinds of pixel stretched to glyphs 10, 12 and 16 wide, which
        // the SIMD core draws 8 pixels at a time, the last 8 of a row overlapping the ones before.
        for (const width of [10, 12, 16]) {
          const tileset = join(tree, `two-kinds-${width}.bmp`);
          stretchedBmp(join(dfdata, "data/art/curses_640x300.bmp"), tileset, width);
          const expected = commandFrameMd5(movie, ["--dfdir", dfdata, "--tileset", tileset]);
          await same(`toadyone.cmv with two kinds ${width} wide`, "/dfdata/data/initial_movies/toadyone.cmv",
            { ...gameFolderLook(), tileset: `/tree/two-kinds-${width}.bmp` }, expected, "toadyone.cmv");
        }
        // The refusal table's fixture movie and game folder: glyphs of 2 x 3 pixels.
        const game = {};
        for (const file of filesUnder(join(tree, "game")).files) game[file] = `/tree/game/${file}`;
        const expected = commandFrameMd5(join(tree, "m.cmv"), ["--dfdir", join(tree, "game")]);
        await same("the fixture movie", "/tree/m.cmv", { gameFolder: game }, expected, "m.cmv");
      });

      await t.test("the refusal table with the plug-in's messages", async () => {
        const cases = refusalCases;
        const got = await page.evaluate((l, calls) => window.refusals(l, "/tree", calls),
          filesUnder(tree), cases.map((c) => c.call));
        assert.notEqual(cases.length, 0);
        cases.forEach((c, i) => assert.equal(got[i], c.expected, c.what));
      });

      await t.test("chunks of many lengths checked as the command checks them", async () => {
        const lengths = [1, 7, 8, 31, 32, 33, 2775, 2776, 2777, 5600, 20011];
        const whole = join(tree, "chunk-lengths.cmv");
        writeChunkLengthsCmv(whole, lengths);
        await same("chunk-lengths.cmv", "/tree/chunk-lengths.cmv", {}, commandFrameMd5(whole, bundledLook), "chunk-lengths.cmv");
        for (const spoil of [4, 10]) {
          writeChunkLengthsCmv(join(tree, `spoiled-${spoil}.cmv`), lengths, spoil);
          const message = await page.evaluate((u) => window.frameMd5s(u, {}, "spoiled.cmv").then(() => "(opened)", (e) => e.message), `/tree/spoiled-${spoil}.cmv`);
          assert.match(message, /^Glyphreel: Couldn't decompress frames!/, `chunk ${spoil} spoiled`);
          assert.throws(() => commandFrameMd5(join(tree, `spoiled-${spoil}.cmv`), [...bundledLook, "--quiet"]),
            (e) => e.stderr.includes(message), `chunk ${spoil} spoiled, natively`);
        }
      });

      await t.test("openMovie's refusals, and its files gone after every open", async () => {
        const results = await page.evaluate(() => window.apiOutcomes());
        const drawing = "ok: 640x325 125";
        assert.deepEqual(results, {
          name: "GlyphreelError: Glyphreel: Only CMV and CCMV files supported!",
          folderName: drawing,
          file: drawing,
          noInit: "GlyphreelError: Glyphreel: Invalid 'DFdir'!",
          badColors: "GlyphreelError: Glyphreel: Invalid color data in 'colors.txt'",
          tilesetOnly: drawing,
          notBytes: "TypeError: the colors must be bytes (Uint8Array, ArrayBuffer, Blob or string)",
          climbing: "TypeError: gameFolder path '../init.txt' must name a file inside the folder",
          nul: "TypeError: the movie's name holds a NUL character",
          pastTheEnd: "RangeError: frame 125 is not a frame of this movie (0 to 124)",
          shortBuffer: "TypeError: drawFrame needs a Uint8ClampedArray of 832000 bytes (width x height x 4)",
          closed: "GlyphreelError: Glyphreel: the movie is closed",
          noFrames: "16x13 0 0,255",
          leftOver: ". ..",
        });
      });

      await t.test("the standalone bundle, which needs no other file", async () => {
        const alone = await openPage(browser, `${server.url}/tests/bundle.html`);
        await alone.waitForFunction(() => window.bundleReady === true);
        const drawn = await alone.evaluate((u) => window.frameMd5s(u, {}, "example.cmv"), "/examples/example.cmv");
        assert.deepEqual(drawn.md5s, exampleDigests().md5s);
        const fetched = alone.requests.map((u) => new URL(u).pathname);
        assert.deepEqual(fetched.filter((p) => p.startsWith("/glyphreel")), ["/glyphreel.bundle.js"]);
        assert.deepEqual(alone.problems, []);
      });

      await t.test("the plain core, for engines without SIMD", async () => {
        const plain = await openPage(browser, `${server.url}/tests/core.html?plain`);
        assert.equal(await plain.evaluate(() => window.coreReady), true, "the plain core is loaded");
        const expected = exampleDigests();
        const drawn = await plain.evaluate((u) => window.frameMd5s(u, {}, "example.cmv"), "/examples/example.cmv");
        assert.deepEqual(drawn.md5s, expected.md5s);
        assert.deepEqual(plain.problems, []);
      });

      assert.deepEqual(page.problems, []);
    } finally {
      await browser.close();
    }
  });
}
