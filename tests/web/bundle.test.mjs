// The one-file bundles as a site that copied one file serves them, alone in a folder of their own
// (Debian's chromium and firefox-esr): the player's bundle repairing a cut-off movie, and a bundle
// whose module starts a module worker carrying that worker; and the served folder holding only
// what is served.
//   node --test tests/web/         (after web/build.sh and the native build)
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { browserNames, commandFrameMd5, glyphreelCommand, launchBrowser, openPage, startServer, top, webBuild } from "./harness.mjs";

const examples = join(top, "examples");
const pages = join(top, "tests/web/bundle-pages");
const scratch = mkdtempSync(join(tmpdir(), "glyphreel-bundle-"));
const alone = join(scratch, "alone");
const workerAlone = join(scratch, "worker-alone");
const bundledLook = ["--tileset", join(examples, "fixed-8x13-cp437.png"), "--colors", join(examples, "glyphreel-colors.txt")];
let server;
let kept;

// The page module and its worker bundled as web/build.sh bundles the player, from a folder laid
// out as the served one is.
function bundleWorkerPage() {
  const source = join(scratch, "worker-source");
  mkdirSync(source);
  for (const file of ["worker-page.js", "glyphreel-worker.js"]) copyFileSync(join(pages, file), join(source, file));
  copyFileSync(join(webBuild, "glyphreel.js"), join(source, "glyphreel.js"));
  copyFileSync(join(top, "tests/web/pages/md5.js"), join(source, "md5.js"));
  const work = `${webBuild}-build`;
  execFileSync("node", [join(top, "web/bundle.mjs"), join(source, "worker-page.js"),
    join(workerAlone, "worker-page.bundle.js"), join(work, "cores")],
  { env: { ...process.env, GLYPHREEL_ESBUILD: join(work, "npm/node_modules/esbuild") }, stdio: "inherit" });
}

before(async () => {
  mkdirSync(alone);
  mkdirSync(workerAlone);
  const example = readFileSync(join(examples, "example.cmv"));
  writeFileSync(join(alone, "cut.cmv"), example.subarray(0, example.length - 5000));
  copyFileSync(join(webBuild, "glyphreel-player.bundle.js"), join(alone, "glyphreel-player.bundle.js"));
  copyFileSync(join(pages, "alone.html"), join(alone, "alone.html"));
  copyFileSync(join(pages, "worker-alone.html"), join(workerAlone, "worker-alone.html"));
  copyFileSync(join(examples, "example.cmv"), join(workerAlone, "example.cmv"));
  bundleWorkerPage();
  const repaired = join(scratch, "repaired.cmv");
  execFileSync(glyphreelCommand(), ["repair", join(alone, "cut.cmv"), repaired], { stdio: "ignore" });
  kept = commandFrameMd5(repaired, bundledLook);
  server = await startServer({
    "/alone/": alone,
    "/worker-alone/": workerAlone,
    "/tests/": join(top, "tests/web/pages"),
    "/player-tests/": join(top, "tests/web/player-pages"),
  });
});

after(async () => {
  await server?.close();
  rmSync(scratch, { recursive: true, force: true });
});

// The paths a page fetched over HTTP, leaving out the test's own instruments.
function fetched(page) {
  const paths = page.requests.filter((u) => u.startsWith("http")).map((u) => new URL(u).pathname);
  return [...new Set(paths.filter((p) => !p.startsWith("/tests/") && !p.startsWith("/player-tests/")))].sort();
}

test("the served folder holds what is served, the vendored code beside its licence", () => {
  const walk = (folder) => readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    return statSync(path).isDirectory() ? [name + "/", ...walk(path).map((p) => `${name}/${p}`)] : [name];
  });
  const served = walk(webBuild);
  const folders = served.filter((p) => p.endsWith("/"));
  assert.deepEqual(folders, ["vendor/"], "no folder but vendor/ (no sources, node_modules or objects)");
  const intermediates = served.filter((p) => /\.(o|a|c|cpp|h|cmake)$|CMake|single\.js$/.test(p));
  assert.deepEqual(intermediates, [], "no build intermediate");
  for (const code of served.filter((p) => /^vendor\/[^/]+\.js$/.test(p))) {
    const name = code.slice("vendor/".length, -".js".length);
    assert.ok(served.some((p) => p.startsWith(`vendor/${name}.LICENSE`)), `${code} without its licence beside it`);
  }
  for (const manifest of [join(webBuild, "package.json"), join(top, "web/player/package.json")]) {
    assert.equal(JSON.parse(readFileSync(manifest, "utf8")).license, "MIT", manifest);
  }
});

for (const name of browserNames) {
  test(`the bundles alone in ${name}`, async (t) => {
    const browser = await launchBrowser(name);
    try {
      await t.test("the player's bundle offers, and plays, what repair keeps of a cut-off movie", async () => {
        const page = await openPage(browser, `${server.url}/alone/alone.html?src=cut.cmv`);
        const checks = "/player-tests/checks.js";
        const offer = await page.evaluate(async (module) => {
          const c = await import(module);
          return c.waitFor(() => /would keep/.test(c.message()) && c.message(), "the repair offer");
        }, checks);
        assert.match(offer, new RegExp(`^Glyphreel: .*cut off[\\s\\S]*'glyphreel repair' would keep ${kept.frames} whole frames`));
        assert.equal(await page.evaluate(() => window.repairable), kept.frames);
        await page.evaluate(() => document.querySelector("glyphreel-player").shadowRoot.querySelector(".message button").click());
        const last = await page.evaluate(async (module, n) => {
          const c = await import(module);
          await c.waitFor(() => c.player().movie?.frames === n && !c.message(), "the repaired movie");
          c.player().player.seekFrame(n - 1);
          await c.waitFor(() => c.player().player.currentFrame === n - 1, "its last frame");
          await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
          return c.shownMd5();
        }, checks, kept.frames);
        assert.equal(last.md5, kept.md5s[kept.frames - 1], "the repaired movie's last frame");
        assert.deepEqual(fetched(page), ["/alone/alone.html", "/alone/cut.cmv", "/alone/glyphreel-player.bundle.js"]);
        assert.deepEqual(page.problems, []);
        await page.close();
      });

      await t.test("a bundle whose module starts a module worker carries the worker", async () => {
        const page = await openPage(browser, `${server.url}/worker-alone/worker-alone.html`);
        await page.waitForFunction(() => window.ready === true);
        const drawn = await page.evaluate(() => window.digestOf("example.cmv", 40));
        assert.deepEqual(drawn, { md5: commandFrameMd5(join(examples, "example.cmv"), bundledLook).md5s[40], inWorker: true });
        assert.deepEqual(fetched(page), ["/worker-alone/example.cmv", "/worker-alone/worker-alone.html", "/worker-alone/worker-page.bundle.js"]);
        assert.deepEqual(page.problems, []);
        await page.close();
      });
    } finally {
      await browser.close();
    }
  });
}
