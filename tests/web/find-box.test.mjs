// The page's find box and "Copy text" in real browsers (Debian's chromium and firefox-esr): the
// hits of a text listed and marked, a click, n and N going to the right frame; the shown frame's
// rows, or a dragged rectangle of its cells, put on the clipboard as `glyphreel text` prints them.
//   node --test tests/web/         (after web/build.sh and the native build)
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { browserNames, glyphreelCommand, launchBrowser, openPage, startServer, top, webBuild } from "./harness.mjs";

const example = join(top, "examples/example.cmv");
const checks = "/player-tests/checks.js";
let server;

before(async () => {
  server = await startServer({ "/": webBuild, "/tests/": join(top, "tests/web/pages"), "/player-tests/": join(top, "tests/web/player-pages") });
});

after(async () => {
  await server?.close();
});

function commandRows(frame) {
  return execFileSync(glyphreelCommand(), ["text", example, "--frame", String(frame)], { encoding: "utf8" }).split("\n").slice(0, -1);
}

async function shownFrame(page, frame) {
  return page.evaluate(async (module, n) => {
    const c = await import(module);
    await c.waitFor(() => c.player().player.currentFrame === n && c.player().player.paused, `frame ${n}`, 5).catch(() => null);
    return c.player().player.currentFrame;
  }, checks, frame);
}

// What the page put on the clipboard with its last copy event, as a listener after its own saw.
async function clickCopy(page) {
  await page.evaluate(() => {
    window.copied = null;
    window.addEventListener("copy", (event) => (window.copied = event.clipboardData.getData("text/plain")), { once: true });
  });
  await page.click("#copy-text");
  return page.evaluate(async (module) => (await import(module)).waitFor(() => /copied/.test(document.getElementById("copy-status").textContent) && (window.copied ?? ""), "the copy"), checks);
}

for (const name of browserNames) {
  test(`the find box and Copy text in ${name}`, async (t) => {
    const browser = await launchBrowser(name);
    try {
      const page = await openPage(browser, `${server.url}/index.html`);
      await (await page.$("#movie-file")).uploadFile(example);
      await page.evaluate(async (module) => (await import(module)).waitFor(() => document.querySelector("#facts dd"), "the movie"), checks);

      await t.test("the hits listed and marked, and the jumps to them", async () => {
        // The example's last row counts its frames, "frame 000 of 125" on: "0 of" is on every
        // tenth frame alone.
        await page.click("#find-text");
        await page.keyboard.type("0 OF");
        await page.click("#find-ignore-case");
        await page.keyboard.press("Enter");
        const listed = await page.evaluate(async (module) => {
          const c = await import(module);
          await c.waitFor(() => document.querySelectorAll("#find-hits li").length > 0, "the hits");
          return {
            items: [...document.querySelectorAll("#find-hits button")].map((b) => b.textContent),
            markers: c.player().shadowRoot.querySelectorAll(".markers span").length,
          };
        }, checks);
        assert.equal(listed.items.length, 13);
        assert.equal(listed.items[1], "0:00.40  frame 10  row 24 col 9");
        assert.equal(listed.markers, 13);
        await page.click("#find-hits li:nth-child(3) button");
        assert.equal(await shownFrame(page, 20), 20);
        await page.evaluate(() => document.activeElement.blur());
        await page.keyboard.press("n");
        assert.equal(await shownFrame(page, 30), 30);
        await page.keyboard.press("N");
        await page.keyboard.press("N");
        assert.equal(await shownFrame(page, 10), 10);
        // The player's own API: the same hits, in JavaScript's spelling.
        const hits = await page.evaluate(() => document.querySelector("glyphreel-player").find("frame 042", { ignoreCase: false }));
        assert.deepEqual(hits, [{ frame: 42, lastFrame: 42, time: 1.68, row: 24, column: 1, line: commandRows(42)[24] }]);
      });

      await t.test("Copy text puts the shown frame's rows on the clipboard", async () => {
        const copied = await clickCopy(page);
        assert.equal(copied, commandRows(10).map((row) => row + "\n").join(""));
        if (name === "chromium") {
          const context = browser.defaultBrowserContext();
          await context.overridePermissions(server.url, ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]);
          assert.equal(await page.evaluate(() => navigator.clipboard.readText()), copied, "the system clipboard");
        }
      });

      await t.test("a dragged rectangle of cells is copied alone", async () => {
        const box = await page.evaluate(() => {
          const canvas = document.querySelector("glyphreel-player").shadowRoot.querySelector("canvas");
          canvas.scrollIntoView({ block: "start" });
          const r = canvas.getBoundingClientRect();
          return { left: r.left, top: r.top, width: r.width, height: r.height };
        });
        const at = (column, row) => [box.left + ((column + 0.5) * box.width) / 80, box.top + ((row + 0.5) * box.height) / 25];
        await page.mouse.move(...at(4, 4));
        await page.mouse.down();
        await page.mouse.move(...at(10, 5), { steps: 4 });
        await page.mouse.move(...at(12, 6), { steps: 4 });
        await page.mouse.up();
        const copied = await clickCopy(page);
        const rows = commandRows(10);
        assert.equal(copied, [4, 5, 6].map((r) => Array.from(rows[r]).slice(4, 13).join("") + "\n").join(""));
        assert.equal(copied.split("\n")[0], "☺ ☻ ♥ ♦ ♣");
        // The drag neither played nor paused the movie.
        assert.equal(await page.evaluate(() => document.querySelector("glyphreel-player").player.paused), true);
      });
      assert.deepEqual(page.problems, []);
    } finally {
      await browser.close();
    }
  });
}
