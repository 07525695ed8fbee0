// The player, the page and the converter in real browsers (Debian's chromium and firefox-esr):
// a movie opened on the page with the bundled look, a tileset image and palette, and a game
// folder, as a user gives them, each showing the command's picture; the element on a plain page;
// a 100 fps movie playing in its running time; MP4 / WebM and GIF written and played back.
//   node --test tests/web/         (after web/build.sh and the native build)
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { deflateSync } from "node:zlib";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { browserNames, commandFrameMd5, glyphreelCommand, dfdata, launchBrowser, openPage, startServer, top, webBuild,
  writeInflatingMovie } from "./harness.mjs";

const examples = join(top, "examples");
const haveDfdata = existsSync(join(dfdata, "data/init/init.txt"));
const noDfdata = !haveDfdata && `no game folder at ${dfdata}`;
const scratch = mkdtempSync(join(tmpdir(), "glyphreel-player-"));
let server;

// A CCMV (100 fps) of `frames` frames of 20 x 10 cells, each frame another glyph in every cell.
function writeCcmv(path, frames) {
  const cells = 20 * 10;
  const bytes = Buffer.alloc(12 + frames * cells * 4);
  bytes.writeInt32LE(frames, 0);
  bytes.writeInt32LE(20, 4);
  bytes.writeInt32LE(10, 8);
  for (let f = 0; f < frames; f++) {
    for (let c = 0; c < cells; c++) {
      const at = 12 + (f * cells + c) * 4;
      bytes[at] = (f + c) & 0xff;
      bytes[at + 1] = 7;
    }
  }
  writeFileSync(path, bytes);
}

// [folder, FULLFONT's value, the font file the folder holds]
const fontFolders = [
  ["spaced-font", "My Font 8x13.png", "My Font 8x13.png"],
  ["font-and-words", "fixed-8x13-cp437.png the old one", "fixed-8x13-cp437.png"],
];

const bundledLook = ["--tileset", join(examples, "fixed-8x13-cp437.png"), "--colors", join(examples, "glyphreel-colors.txt")];

// A CMV of 80 x 25 cells in `chunks` chunks of 10 frames, each cell of each frame its own.
function writeChunkedCmv(path, chunks) {
  const cells = 80 * 25;
  const parts = [Buffer.from(new Int32Array([10000, 80, 25, 4]).buffer)];
  for (let c = 0; c < chunks; c++) {
    const inflated = Buffer.alloc(10 * cells * 2);
    for (let f = 0; f < 10; f++) {
      for (let i = 0; i < cells; i++) {
        inflated[f * cells * 2 + i] = (c * 10 + f) * 7 + i;
        inflated[f * cells * 2 + cells + i] = ((c * 10 + f) * 3 + (i >> 4)) & 0x7f;
      }
    }
    const stream = deflateSync(inflated);
    const length = Buffer.alloc(4);
    length.writeUInt32LE(stream.length);
    parts.push(length, stream);
  }
  writeFileSync(path, Buffer.concat(parts));
}

before(async () => {
  writeChunkedCmv(join(scratch, "chunked.cmv"), 12);
  writeCcmv(join(scratch, "hundred.ccmv"), 300);
  await writeInflatingMovie(join(scratch, "inflating.cmv"), 1100);
  writeCcmv(join(scratch, "short.ccmv"), 30);
  writeFileSync(join(scratch, "100% done.cmv"), readFileSync(join(examples, "example.cmv")));
  // 2890 x 1410 cells of one blank frame: 23120 x 18330 pixels in the bundled 8 x 13 font.
  const wide = Buffer.alloc(2890 * 1410 * 2);
  const chunk = deflateSync(wide, { level: 9 });
  const head = Buffer.alloc(20);
  [10000, 2890, 1410, 2, chunk.length].forEach((value, i) => head.writeInt32LE(value, i * 4));
  writeFileSync(join(scratch, "huge-picture.cmv"), Buffer.concat([head, chunk]));
  const example = readFileSync(join(examples, "example.cmv"));
  writeFileSync(join(scratch, "wrapped.cmv"), deflateSync(example));
  for (const level of [1, 9]) writeFileSync(join(scratch, `wrapped-${level}.cmv`), deflateSync(example, { level }));
  // 376 frames: its first word's bytes, 78 01, are a zlib header, though the movie is plain.
  writeCcmv(join(scratch, "zlib-like.ccmv"), 376);
  // Game folders whose FULLFONT names a font with spaces in it, or a font followed by words.
  for (const [folder, fullfont, font] of fontFolders) {
    mkdirSync(join(scratch, folder, "data/init"), { recursive: true });
    mkdirSync(join(scratch, folder, "data/art"), { recursive: true });
    writeFileSync(join(scratch, folder, "data/init/init.txt"), `[FULLFONT:${fullfont}]\r\n`);
    copyFileSync(join(examples, "glyphreel-colors.txt"), join(scratch, folder, "data/init/colors.txt"));
    copyFileSync(join(examples, "fixed-8x13-cp437.png"), join(scratch, folder, "data/art", font));
  }
  writeFileSync(join(scratch, "cut.cmv"), example.subarray(0, example.length - 5000));
  // The same plain page with the one-file player.
  const embed = readFileSync(join(top, "tests/web/player-pages/embed.html"), "utf8");
  writeFileSync(join(scratch, "embed-bundle.html"), embed.replace("/glyphreel-player.js", "/glyphreel-player.bundle.js"));
  server = await startServer({
    "/": webBuild,
    "/tests/": join(top, "tests/web/pages"),
    "/player-tests/": join(top, "tests/web/player-pages"),
    "/examples/": examples,
    "/dfdata/": dfdata,
    "/scratch/": scratch,
  });
});

after(async () => {
  await server?.close();
  rmSync(scratch, { recursive: true, force: true });
});

const checks = "/player-tests/checks.js";

async function inPage(page, name, ...args) {
  return page.evaluate(async (module, fn, list) => (await import(module))[fn](...list), checks, name, args);
}

async function waitForFrame(page, frame, what) {
  await page.evaluate(async (module, n) => {
    const c = await import(module);
    await c.waitFor(() => c.player().movie && c.player().player.shownFrame === n && !c.message(), `frame ${n}`);
  }, checks, frame);
  const shown = await inPage(page, "shownMd5");
  assert.equal(shown.frame, frame, what);
  return shown;
}

// Drops files on the page as a user's drag from a file manager does.
async function dropFiles(page, urls) {
  await page.evaluate(async (list) => {
    const transfer = new DataTransfer();
    for (const url of list) {
      const blob = await (await fetch(url)).blob();
      transfer.items.add(new File([blob], url.split("/").pop()));
    }
    document.body.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, urls);
}

for (const name of browserNames) {
  test(`the player in ${name}`, async (t) => {
    const browser = await launchBrowser(name);
    try {
      await t.test("the page opens a movie with each look a user gives", async () => {
        const page = await openPage(browser, `${server.url}/index.html`);
        const movie = join(examples, "example.cmv");
        const bundled = commandFrameMd5(movie, bundledLook);
        const input = await page.$("#movie-file");
        await input.uploadFile(movie);
        // Digit 5 jumps to half way: the picture there is the command's.
        await page.evaluate(async (module) => (await import(module)).waitFor(() => document.querySelector("#facts dd"), "the facts"), checks);
        await page.keyboard.press("5");
        const half = Math.floor(bundled.frames / 2);
        assert.equal((await waitForFrame(page, half, "bundled look")).md5, bundled.md5s[half], "bundled look");
        const facts = await page.$eval("#facts", (el) => el.textContent);
        assert.match(facts, /80 × 25 cells of 8 × 13 pixels/);
        assert.match(facts, /125/);

        if (haveDfdata) {
          // A tileset image and a palette dropped on the page: the movie opens again with them.
          const font = join(dfdata, "data/art/curses_640x300.bmp");
          const colors = join(dfdata, "data/init/colors.txt");
          const expected = commandFrameMd5(movie, ["--tileset", font, "--colors", colors]);
          await dropFiles(page, ["/dfdata/data/art/curses_640x300.bmp", "/dfdata/data/init/colors.txt"]);
          await page.evaluate(async (module, w) => {
            const c = await import(module);
            await c.waitFor(() => c.player().movie?.width === w && !c.message(), "the tileset's picture");
          }, checks, expected.width);
          await page.keyboard.press("5");
          assert.equal((await waitForFrame(page, half, "dropped tileset")).md5, expected.md5s[half], "dropped tileset and palette");

          // The game folder picked with the folder input: FULLFONT's font and its colours.
          const game = commandFrameMd5(movie, ["--dfdir", dfdata]);
          const folder = await page.$("#folder-file");
          let picked = true;
          try {
            await folder.uploadFile(dfdata);
          } catch (error) {
            // Firefox's WebDriver BiDi gives a file input files only, never a folder.
            if (!/directory/i.test(error.message)) throw error;
            t.diagnostic(`${name}'s driver cannot pick a folder: the game folder is left to chromium`);
            picked = false;
          }
          if (picked) {
            await page.evaluate(async (module, w) => {
              const c = await import(module);
              await c.waitFor(() => c.player().movie?.width === w && !c.message() &&
                /curses_800x600/.test(document.getElementById("look-status").textContent), "the game folder's picture");
            }, checks, game.width);
            await page.keyboard.press("5");
            assert.equal((await waitForFrame(page, half, "game folder")).md5, game.md5s[half], "picked game folder");
          }
        }

        // A zlib-wrapped movie is unwrapped, saying so; a cut-off one offers what repair keeps.
        await page.click("#bundled-look");
        await page.evaluate(() => document.activeElement.blur());
        await dropFiles(page, ["/scratch/wrapped.cmv"]);
        await page.evaluate(async (module) => {
          const c = await import(module);
          await c.waitFor(() => /unwrapped/.test(document.getElementById("notices").textContent) && c.player().movie, "the unwrapped movie");
        }, checks);
        await page.keyboard.press("5");
        assert.equal((await waitForFrame(page, half, "unwrapped")).md5, bundled.md5s[half], "unwrapped movie");
        const repaired = join(scratch, `repaired-${name}.cmv`);
        rmSync(repaired, { force: true });
        execFileSync(glyphreelCommand(), ["repair", join(scratch, "cut.cmv"), repaired], { stdio: "ignore" });
        const kept = commandFrameMd5(repaired, bundledLook);
        await dropFiles(page, ["/scratch/cut.cmv"]);
        const offer = await page.evaluate(async (module) => {
          const c = await import(module);
          return c.waitFor(() => /would keep/.test(c.message()) && c.message(), "the repair offer");
        }, checks);
        assert.match(offer, new RegExp(`^Glyphreel: .*cut off[\\s\\S]*'glyphreel repair' would keep ${kept.frames} whole frames`));
        await page.evaluate(() => document.querySelector("glyphreel-player").shadowRoot.querySelector(".message button").click());
        await page.evaluate(async (module, n) => {
          const c = await import(module);
          await c.waitFor(() => c.player().movie?.frames === n && !c.message(), "the repaired movie");
        }, checks, kept.frames);
        await page.keyboard.press("End");
        assert.equal((await waitForFrame(page, kept.frames - 1, "repaired")).md5, kept.md5s[kept.frames - 1], "repaired movie's last frame");

        // A file that is no movie: the core's refusal on the page, not a blank canvas.
        await dropFiles(page, ["/examples/render-example.sh"]);
        const refusal = await page.evaluate(async (module) => {
          const c = await import(module);
          return c.waitFor(() => /Glyphreel: /.test(c.message()) && c.message(), "a refusal");
        }, checks);
        assert.match(refusal, /^Glyphreel: /);
        assert.deepEqual(page.problems, []);
        await page.close();
      });

      await t.test("the element on a plain page", async () => {
        const query = new URLSearchParams({ src: "/examples/example.cmv", tileset: "/examples/fixed-8x13-cp437.png",
          colors: "/examples/glyphreel-colors.txt", poster: "f40", zoom: "2" });
        const page = await openPage(browser, `${server.url}/player-tests/embed.html?${query}`);
        const expected = commandFrameMd5(join(examples, "example.cmv"), bundledLook);
        assert.equal((await waitForFrame(page, 40, "poster")).md5, expected.md5s[40], "poster frame");
        const shape = await page.evaluate(() => {
          const element = document.querySelector("glyphreel-player");
          const canvas = element.shadowRoot.querySelector("canvas");
          return { css: canvas.getBoundingClientRect().width, controls: !element.shadowRoot.querySelector(".controls").hidden };
        });
        assert.equal(shape.css, 2 * expected.width, "zoom 2");
        assert.ok(shape.controls);
        await page.evaluate(() => document.querySelector("glyphreel-player").setAttribute("controls", "off"));
        assert.equal(await page.evaluate(() => document.querySelector("glyphreel-player").shadowRoot.querySelector(".controls").hidden), true);
        const bundled = await openPage(browser, `${server.url}/scratch/embed-bundle.html?${query}`);
        assert.equal((await waitForFrame(bundled, 40, "poster")).md5, expected.md5s[40], "the one-file player's poster frame");
        assert.deepEqual(bundled.problems, []);
        await bundled.close();
        if (haveDfdata) {
          // dfdir as a URL: init.txt's FULLFONT fetched from data/art/, and colors.txt.
          const movie = join(dfdata, "data/initial_movies/toadyone.cmv");
          const game = commandFrameMd5(movie, ["--dfdir", dfdata]);
          await page.evaluate(() => {
            const element = document.querySelector("glyphreel-player");
            for (const a of ["tileset", "colors", "poster"]) element.removeAttribute(a);
            element.setAttribute("start", "f100");
            element.setAttribute("dfdir", "/dfdata/");
            element.setAttribute("src", "/dfdata/data/initial_movies/toadyone.cmv");
          });
          assert.equal((await waitForFrame(page, 100, "dfdir URL")).md5, game.md5s[100], "dfdir as a URL, start f100");
        }
        assert.deepEqual(page.problems, []);
        await page.close();
      });

      await t.test("a movie inflating past 1 GB never stalls the page, and its memory is given back", async () => {
        const page = await openPage(browser, `${server.url}/player-tests/embed.html`);
        // A heartbeat on the page: the longest gap between two of its turns is the longest
        // time the page could not draw or take a key (the core on this thread took seconds).
        const opened = await page.evaluate(async (module) => {
          const c = await import(module);
          let longest = 0;
          let last = performance.now();
          let beating = true;
          const beat = () => {
            const now = performance.now();
            longest = Math.max(longest, now - last);
            last = now;
            if (beating) setTimeout(beat, 0);
          };
          beat();
          c.player().setAttribute("src", "/scratch/inflating.cmv");
          await c.waitFor(() => c.player().movie || /Glyphreel: /.test(c.message()), "the inflating movie", 120);
          await c.waitFor(() => c.player().player.shownFrame === 0 || c.message(), "its first frame", 60);
          beating = false;
          return { longest, frames: c.player().movie.frames, memory: await c.player().movie.memory() };
        }, checks);
        assert.ok(opened.frames > 250000, `${opened.frames} frames`);
        t.diagnostic(`longest stall while opening: ${opened.longest.toFixed(1)} ms`);
        assert.ok(opened.longest < 200, `the page stalled ${opened.longest.toFixed(0)} ms while the movie opened`);
        assert.ok(opened.memory.wasmBytes > 1100 * 1048576, `the worker held ${opened.memory.wasmBytes} bytes`);
        // The next movie's core is a fresh one, whatever the last one held.
        const after = await page.evaluate(async (module) => {
          const c = await import(module);
          c.player().setAttribute("src", "/examples/example.cmv");
          await c.waitFor(() => c.player().movie?.frames === 125, "the small movie");
          return c.player().movie.memory();
        }, checks);
        assert.ok(after.wasmBytes < 64 * 1048576, `after closing the large movie the core holds ${after.wasmBytes} bytes`);
        assert.deepEqual(page.problems, []);
        await page.close();
      });

      await t.test("a slow download is surveyed as it arrives, and cancelling it during the survey ends cleanly", async () => {
        const page = await openPage(browser, `${server.url}/player-tests/embed.html`);
        const expected = commandFrameMd5(join(scratch, "chunked.cmv"), bundledLook);
        // Each progress event with the words the element shows beside it.
        const watch = (src) => page.evaluate(async (module, url) => {
          const c = await import(module);
          window.told = [];
          c.player().addEventListener("progress", ({ detail }) => window.told.push({ ...detail, text: c.message() }));
          c.player().setAttribute("src", url);
        }, checks, src);
        await watch("/scratch/chunked.cmv?slices=24&pause=120");
        await page.evaluate(async (module) => (await import(module)).waitFor(() => document.querySelector("glyphreel-player").movie, "the slow movie"), checks);
        const told = await page.evaluate(() => window.told);
        const early = told.find((p) => p.phase === "download" && p.frames > 0 && p.loaded < p.total);
        assert.ok(early, `no frames surveyed before the last byte: ${JSON.stringify(told.map(({ text, ...p }) => p))}`);
        assert.match(early.text, new RegExp(`Downloading chunked\\.cmv: .* of .*, ${early.frames} frames surveyed`));
        assert.equal(told.at(-1).frames, expected.frames, "all frames surveyed once the last byte is in");
        for (const frame of [0, Math.floor(expected.frames / 2), expected.frames - 1]) {
          await page.evaluate((n) => document.querySelector("glyphreel-player").player.seekFrame(n), frame);
          assert.equal((await waitForFrame(page, frame, `frame ${frame}`)).md5, expected.md5s[frame], `frame ${frame} of the slow movie`);
        }

        // Cancelled while chunks are being surveyed: said so, nothing shown, and the next movie opens.
        await watch("/scratch/chunked.cmv?slices=60&pause=200");
        const cancelled = await page.evaluate(async (module) => {
          const c = await import(module);
          await c.waitFor(() => window.told.some((p) => p.frames > 0), "frames surveyed");
          c.player().shadowRoot.querySelector(".message button").click();
          await c.waitFor(() => /cancelled/.test(c.message()), "the cancel");
          const surveyed = window.told.length;
          await new Promise((wait) => setTimeout(wait, 600));
          return { message: c.message(), movie: c.player().movie, later: window.told.length - surveyed };
        }, checks);
        assert.equal(cancelled.message, "Opening chunked.cmv was cancelled.");
        assert.equal(cancelled.movie, null);
        assert.equal(cancelled.later, 0, "progress told after the cancel");
        await page.evaluate(async (module) => {
          const c = await import(module);
          c.player().setAttribute("src", "/scratch/chunked.cmv");
          await c.waitFor(() => c.player().movie, "the movie after the cancel");
          c.player().player.seekFrame(c.player().movie.frames - 1);
        }, checks);
        assert.equal((await waitForFrame(page, expected.frames - 1, "after the cancel")).md5, expected.md5s[expected.frames - 1]);
        assert.deepEqual(page.problems, []);
        await page.close();
      });

      await t.test("the element's keys, full screen, markers and loop count", async () => {
        const query = new URLSearchParams({ src: "/examples/example.cmv", markers: "0:01 One, 0:03 Three" });
        const page = await openPage(browser, `${server.url}/player-tests/embed.html?${query}`);
        await waitForFrame(page, 0, "opened");
        const control = (selector) => page.evaluateHandle((s) => document.querySelector("glyphreel-player").shadowRoot.querySelector(s), selector);
        const state = () => page.evaluate(() => {
          const { player } = document.querySelector("glyphreel-player");
          return { frame: player.shownFrame, paused: player.paused, speed: player.speed };
        });
        const settle = (frame) => page.evaluate(async (module, n) => {
          const c = await import(module);
          await c.waitFor(() => c.player().player.shownFrame === n, `frame ${n}`);
        }, checks, frame);
        // After a click on each control the player's keys still do what they say.
        for (const selector of [".play", ".seek", ".loop", ".speed", ".zoom", "canvas"]) {
          await (await control(selector)).click();
          await page.keyboard.press("Escape");
          await page.keyboard.press("Home");
          await settle(0);
          await page.keyboard.press(".");
          await settle(1);
          await page.keyboard.press("5");
          await settle(62);
          await page.keyboard.press("ArrowLeft");
          await settle(0);
          const speed = (await state()).speed;
          await page.keyboard.press("]");
          assert.equal((await state()).speed, Math.min(8, speed * 2), `] after a click on ${selector}`);
          await page.keyboard.press("=");
          await page.keyboard.press("k");
          assert.equal((await state()).paused, false, `k after a click on ${selector}`);
          await page.keyboard.press(" ");
          assert.equal((await state()).paused, true, `space after a click on ${selector}`);
        }
        // Markers: on the seek bar, and m / M jump between them, each telling its marker.
        const marks = await page.evaluate(() => [...document.querySelector("glyphreel-player").shadowRoot.querySelectorAll(".mark")]
          .map((mark) => ({ left: mark.style.left, name: mark.getAttribute("aria-label") })));
        assert.deepEqual(marks.map((m) => m.name), ["marker: One at 0:01.00", "marker: Three at 0:03.00"]);
        assert.deepEqual(marks.map((m) => parseFloat(m.left).toFixed(2)), [((100 * 25) / 124).toFixed(2), ((100 * 75) / 124).toFixed(2)]);
        assert.deepEqual(await page.evaluate(() => document.querySelector("glyphreel-player").markers),
          [{ frame: 25, label: "One", time: 1 }, { frame: 75, label: "Three", time: 3 }]);
        await page.evaluate(() => {
          window.markers = [];
          document.querySelector("glyphreel-player").addEventListener("marker", (e) => window.markers.push(e.detail.label));
        });
        for (const [key, frame] of [["m", 25], ["m", 75], ["M", 25]]) {
          await page.keyboard.press(key);
          await settle(frame);
        }
        assert.deepEqual(await page.evaluate(() => window.markers), ["One", "Three", "One"]);
        // Full screen holds the picture and the seek bar, which takes a click there.
        await (await control(".full")).click();
        const full = await page.evaluate(async (module) => {
          const c = await import(module);
          await c.waitFor(() => document.fullscreenElement === c.player(), "full screen");
          await new Promise((go) => requestAnimationFrame(() => requestAnimationFrame(go)));
          const root = c.player().shadowRoot;
          const box = root.querySelector(".seek").getBoundingClientRect();
          const picture = root.querySelector("canvas").getBoundingClientRect();
          const hit = root.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
          return { hit: hit?.className, bottom: box.bottom, height: innerHeight, picture: picture.height };
        }, checks);
        assert.equal(full.hit, "seek", "the seek bar is on top in full screen");
        assert.ok(full.bottom <= full.height && full.picture > 0, JSON.stringify(full));
        await page.keyboard.press(".");
        await settle(26);
        await page.evaluate(() => document.exitFullscreen());
        // loop="3": three plays, then the end.
        await page.evaluate(() => {
          window.events.length = 0;
          const element = document.querySelector("glyphreel-player");
          element.removeAttribute("markers");
          element.setAttribute("loop", "3");
          element.setAttribute("autoplay", "");
          element.setAttribute("src", "/scratch/short.ccmv");
        });
        const plays = await page.evaluate(async (module) => {
          const c = await import(module);
          await c.waitFor(() => window.events.some((e) => e.type === "ended"), "the end of three plays");
          const frames = window.events.filter((e) => e.type === "timeupdate").map((e) => e.frame);
          return { wraps: frames.filter((f, i) => i > 0 && f < frames[i - 1]).length, last: frames[frames.length - 1] };
        }, checks);
        assert.deepEqual(plays, { wraps: 2, last: 29 });
        assert.deepEqual(page.problems, []);
        await page.close();
      });

      await t.test("what cannot be shown or used is said", async () => {
        // A picture beyond any canvas: refused in words, never a blank canvas.
        const page = await openPage(browser, `${server.url}/player-tests/embed.html?src=/scratch/huge-picture.cmv`);
        const refusal = await page.evaluate(async (module) => {
          const c = await import(module);
          return c.waitFor(() => /Glyphreel: /.test(c.message()) && c.message(), "the refusal");
        }, checks);
        assert.match(refusal, /^Glyphreel: the movie's picture is 23,120 x 18,330 pixels .*beyond what a browser's canvas takes: at most 268,435,456 pixels/);
        await page.close();
        // A '%' in the link's movie, and a start that is no time.
        const link = await openPage(browser, `${server.url}/index.html#movie=/scratch/100%25%20done.cmv&t=junk&speed=9&autoplay=0`);
        await waitForFrame(link, 0, "the % link");
        const said = await link.evaluate(() => ({ file: document.querySelector("#facts dd").textContent, notices: document.getElementById("notices").textContent }));
        assert.equal(said.file, "100% done.cmv");
        assert.match(said.notices, /t=junk: give a time or frame, as 1:23, 83\.5 or f120/);
        assert.match(said.notices, /speed=9: give a speed from 0\.25 to 8/);
        assert.deepEqual(link.problems, []);
        await link.close();
      });

      await t.test("a movie wrapped at any zlib level is unwrapped, a plain one that begins as zlib does is not", async () => {
        const example = commandFrameMd5(join(examples, "example.cmv"), bundledLook);
        const cases = [
          { file: "wrapped-1.cmv", start: "7801", wrapped: true, expected: example },
          { file: "wrapped-9.cmv", start: "78da", wrapped: true, expected: example },
          { file: "zlib-like.ccmv", start: "7801", wrapped: false, expected: commandFrameMd5(join(scratch, "zlib-like.ccmv"), bundledLook) },
        ];
        for (const { file, start, wrapped, expected } of cases) {
          assert.equal(readFileSync(join(scratch, file)).subarray(0, 2).toString("hex"), start, file);
          const page = await openPage(browser, `${server.url}/player-tests/embed.html?src=/scratch/${file}&poster=f40`);
          assert.equal((await waitForFrame(page, 40, file)).md5, expected.md5s[40], file);
          const notices = await page.evaluate(() => document.querySelector("glyphreel-player").notices.join("\n"));
          assert.equal(/was wrapped whole in one zlib stream/.test(notices), wrapped, `${file}: ${notices}`);
          assert.deepEqual(page.problems, [], file);
          await page.close();
        }
      });

      await t.test("a game folder's FULLFONT font named with spaces, or followed by words, as the command finds it", async () => {
        for (const [folder] of fontFolders) {
          const expected = commandFrameMd5(join(examples, "example.cmv"), ["--dfdir", join(scratch, folder)]);
          const page = await openPage(browser, `${server.url}/player-tests/embed.html?src=/examples/example.cmv&dfdir=/scratch/${folder}/&poster=f40`);
          assert.equal((await waitForFrame(page, 40, folder)).md5, expected.md5s[40], folder);
          // The whole value is asked of the server first, which may well not have it.
          assert.deepEqual(page.problems.filter((p) => !/status of 404/.test(p)), [], folder);
          await page.close();
        }
      });

      await t.test("a 100 fps movie plays in its running time", async () => {
        const page = await openPage(browser, `${server.url}/player-tests/embed.html?src=/scratch/hundred.ccmv&autoplay=`);
        const run = await page.evaluate(async (module) => {
          const c = await import(module);
          await c.waitFor(() => window.events.some((e) => e.type === "ended"), "the end", 60);
          const play = window.events.find((e) => e.type === "play");
          const ended = window.events.find((e) => e.type === "ended");
          // Every frame shown was the one current at its time (within the refresh it showed in).
          const late = window.events.filter((e) => e.type === "timeupdate" && e.at > play.at)
            .map((e) => Math.abs(e.frame - ((e.at - play.at) / 1000) * 100))
            .reduce((a, b) => Math.max(a, b), 0);
          return { seconds: (ended.at - play.at) / 1000, duration: c.player().player.duration, late };
        }, checks);
        assert.equal(run.duration, 3);
        assert.ok(Math.abs(run.seconds - run.duration) <= 0.02 * run.duration, `played in ${run.seconds} s, not 3 s`);
        assert.ok(run.late <= 5, `a frame shown ${run.late} frames away from its time`);
        await page.close();
      });

      await t.test("the converter writes MP4 / WebM and GIF the browser plays back", async () => {
        // The link form: the movie, its start, speed and loop from the page's address.
        const page = await openPage(browser, `${server.url}/index.html#movie=/examples/example.cmv&autoplay=0&t=f30&speed=2&loop`);
        await waitForFrame(page, 30, "t=f30");
        assert.deepEqual(await page.evaluate(() => {
          const { speed, loop, paused } = document.querySelector("glyphreel-player").player;
          return { speed, loop, paused };
        }), { speed: 2, loop: true, paused: true });
        // The speed keys step through 0.25x to 8x; the frame keys step one frame.
        await page.keyboard.press("]");
        await page.keyboard.press(".");
        await waitForFrame(page, 31, "frame step");
        assert.equal(await page.evaluate(() => document.querySelector("glyphreel-player").player.speed), 4);
        const support = await page.evaluate(async () => (await import("/glyphreel-export.js")).videoSupport(640, 325));
        const formats = [support.mp4 && "mp4", support.webm && "webm"].filter(Boolean);
        assert.notEqual(formats.length, 0, `${name} writes neither MP4 nor WebM`);
        for (const format of formats) {
          const got = await inPage(page, "exportAndPlayVideo", format, 10, 70);
          assert.deepEqual([got.width, got.height], [1280, 650], `${format} enlarged twice`);
          assert.ok(Math.abs(got.duration - got.expectedDuration) < 0.05, `${format} lasts ${got.duration} s, not ${got.expectedDuration}`);
          for (const check of got.checks) {
            assert.ok(check.points >= 20);
            assert.ok(check.worst <= 24, `${format} frame ${check.frame}: a cell colour off by ${check.worst}`);
          }
        }
        if (await page.evaluate(() => typeof ImageDecoder !== "undefined")) {
          const gif = await inPage(page, "exportAndDecodeGif", 10, 70);
          assert.deepEqual([gif.width, gif.height], [640, 325]);
          assert.ok(Math.abs(gif.duration - gif.expectedDuration) < 0.011, `the GIF lasts ${gif.duration} s, not ${gif.expectedDuration}`);
          assert.deepEqual(gif.differing, [], "GIF pictures not the movie's");
          // A 100 fps movie becomes a GIF of 50 fps, each picture the frame current at its time.
          await page.evaluate(() => (location.hash = "movie=/scratch/hundred.ccmv&autoplay=0"));
          await page.evaluate(async (module) => {
            const c = await import(module);
            await c.waitFor(() => c.player().movie?.frames === 300 && !c.message(), "the 100 fps movie");
          }, checks);
          const fast = await inPage(page, "exportAndDecodeGif", 0, 100);
          assert.deepEqual([fast.pictures, fast.duration, fast.differing], [50, 1, []], "100 fps as a 50 fps GIF");
        } else {
          t.diagnostic(`${name} has no ImageDecoder to read a GIF back with`);
        }
        for (const format of [formats[0], "gif"]) {
          assert.deepEqual(await inPage(page, "cancelThenExport", format), { outcome: "ExportCancelled", again: true }, `${format} cancelled`);
        }
        assert.deepEqual(page.problems, []);
        await page.close();
      });
    } finally {
      await browser.close();
    }
  });
}
