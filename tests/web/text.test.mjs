// A movie's screen as text in real browsers (Debian's chromium and firefox-esr): Movie.frameText
// and Movie.find give what `glyphreel text` and `glyphreel find --json` print for the same movie.
//   node --test tests/web/         (after web/build.sh and the native build)
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { browserNames, dfdata, glyphreelCommand, launchBrowser, openPage, startServer, top, webBuild } from "./harness.mjs";

const examples = join(top, "examples");
const haveDfdata = existsSync(join(dfdata, "data/init/init.txt"));
let server;

before(async () => {
  server = await startServer({ "/": webBuild, "/tests/": join(top, "tests/web/pages"), "/examples/": examples, "/dfdata/": dfdata });
});

after(async () => {
  await server?.close();
});

function command(args) {
  try {
    return { status: 0, out: execFileSync(glyphreelCommand(), args, { encoding: "utf8" }) };
  } catch (failure) {
    return { status: failure.status, out: failure.stdout };
  }
}

// The command's hits in JavaScript's spelling.
function commandHits(movie, text, flags) {
  const { status, out } = command(["find", movie, text, "--json", ...flags]);
  assert.ok(status === 0 || status === 1, `find ${text}: status ${status}`);
  return out
    .split("\n")
    .filter((line) => line !== "")
    .map((line) => {
      const hit = JSON.parse(line);
      return { frame: hit.frame, lastFrame: hit.last_frame, time: hit.time, row: hit.row, column: hit.column, line: hit.line };
    });
}

for (const name of browserNames) {
  test(`a movie's screen as text in ${name}`, async (t) => {
    const browser = await launchBrowser(name);
    try {
      const page = await openPage(browser, `${server.url}/tests/text.html`);
      await page.waitForFunction(() => window.textReady === true);
      const movies = [["example.cmv", join(examples, "example.cmv"), "/examples/example.cmv"]];
      if (haveDfdata) {
        for (const m of ["bay12games.cmv", "toadyone.cmv"]) {
          movies.push([m, join(dfdata, "data/initial_movies", m), `/dfdata/data/initial_movies/${m}`]);
        }
      }

      await t.test("frameText is the command's text of the frame", async () => {
        for (const [movie, path, url] of movies) {
          const frames = [0, 42, 99];
          const texts = await page.evaluate((u, n, f) => window.framesText(u, n, f), url, movie, frames);
          frames.forEach((n, i) => {
            assert.equal(texts[i], command(["text", path, "--frame", String(n)]).out, `${movie} frame ${n}`);
          });
        }
      });

      await t.test("find gives the command's hits", async () => {
        const queries = [
          ["frame 042 of 125", {}, []],
          ["FRAME 0", { ignoreCase: true }, ["-i"]],
          ["b e y o n d", { ignoreCase: true }, ["-i"]],
          ["A TOADY ONE", { limit: 3 }, ["-m", "3"]],
          ["never on any screen", {}, []],
        ];
        for (const [movie, path, url] of movies) {
          const got = await page.evaluate((u, n, q) => window.finds(u, n, q), url, movie, queries.map(([text, options]) => [text, options]));
          queries.forEach(([text, , flags], i) => {
            assert.deepEqual(got[i], commandHits(path, text, flags), `${movie}: ${text}`);
          });
        }
      });

      await t.test("a text no screen shows is refused in the core's words", async () => {
        const got = await page.evaluate((u) => window.finds(u, "example.cmv", [["5 €", {}], ["", {}]]), "/examples/example.cmv");
        assert.deepEqual(got, [
          "GlyphreelError: Glyphreel: '5 €' holds a character that no glyph of the game's screen shows",
          "GlyphreelError: Glyphreel: there is no text to find",
        ]);
      });
      assert.deepEqual(page.problems, []);
    } finally {
      await browser.close();
    }
  });
}
