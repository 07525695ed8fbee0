// The browser face against the native core, on one thread each: frames drawn a second (80 x 25
// and 200 x 75 cells) and the time to open (survey) a long recording, in headless Chromium and
// natively with the same creation and look. Prints a table, then
//   ratio wasm-draw/native-draw VALUE   native frames a second / wasm ones (the worse size)
//   ratio wasm-open/native-open VALUE   wasm open time / native open time
//   ratio export-mp4/running-time VALUE the page's MP4 export of the long movie / its running time
// The table also weighs the browser's own inflate (DecompressionStream) of the long recording's
// chunks against the native open, for the choice of the core's compiled-in zlib.
//   node bench/web/run.mjs [SECONDS]    (after web/build.sh and a build with the benchmarks;
//                                        SECONDS a round of each measure, 0.5 by default)
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchBrowser, nativeBuild, openPage, startServer, top, webBuild } from "../../tests/web/harness.mjs";
import { exportMp4 } from "./export_mp4.mjs";

const budget = Number(process.argv[2] ?? 0.5);
const tool = join(nativeBuild, "bench/web/glyphreel_web_native_bench");
// The bundled look as the core holds it, from the web build's own tree (web/CMakeLists.txt).
const bundled = join(`${webBuild}-build`, "simd/bundled");
for (const [what, path] of [["the native benchmark", tool], ["the web build", bundled]]) {
  if (!existsSync(path)) {
    console.error(`bench/web: no ${what} at ${path}: build with -DGLYPHREEL_BUILD_BENCH=ON and run web/build.sh`);
    process.exit(1);
  }
}

const folder = mkdtempSync(join(tmpdir(), "glyphreel-web-bench-"));
const native = (...args) => {
  const [, value] = execFileSync(tool, args, { encoding: "utf8" }).trim().split(" ");
  return Number(value);
};
const movies = [
  { name: "draw 80x25", file: "long.cmv", frames: 40000, columns: 80, rows: 25 },
  { name: "draw 200x75", file: "wide.cmv", frames: 2000, columns: 200, rows: 75 },
];
for (const m of movies) native("write", join(folder, m.file), m.frames, m.columns, m.rows);

const server = await startServer({ "/": webBuild, "/bench/": join(top, "bench/web"), "/movies/": folder });
const browser = await launchBrowser("chromium");
const rows = [];
let exported;
try {
  const page = await openPage(browser, `${server.url}/bench/bench.html`);
  await page.evaluate(() => window.benchReady);
  // The machine may be shared: the two sides take turns, and each keeps its best round.
  const rounds = 3;
  const best = async (wasmRun, nativeRun, better) => {
    let wasm, nat;
    for (let round = 0; round < rounds; round++) {
      const w = await wasmRun();
      const n = nativeRun();
      wasm = round === 0 ? w : better(wasm, w);
      nat = round === 0 ? n : better(nat, n);
    }
    return { wasm, native: nat };
  };
  for (const m of movies) {
    const r = await best(
      () => page.evaluate((u, b) => window.benchDraw(u, b), `/movies/${m.file}`, budget),
      () => native("draw", join(folder, m.file), bundled, budget),
      Math.max,
    );
    rows.push({ what: `${m.name} (frames/s)`, ...r, ratio: r.native / r.wasm });
  }
  const long = movies[0];
  const open = await best(
    () => page.evaluate((u, b) => window.benchOpen(u, b), `/movies/${long.file}`, budget),
    () => native("open", join(folder, long.file), bundled, budget),
    Math.min,
  );
  rows.push({ what: `open ${long.frames} frames (s)`, ...open, ratio: open.wasm / open.native });
  // Not a goal: the browser's own inflate of the same chunks, beside the core's whole open.
  const browserInflate = await page.evaluate((u) => window.benchBrowserInflate(u), `/movies/${long.file}`);
  rows.push({ what: "DecompressionStream (s)", wasm: browserInflate, native: open.native, ratio: browserInflate / open.native });
  exported = await exportMp4(page, `/movies/${long.file}`);
  if (page.problems.length > 0) throw new Error(page.problems.join("\n"));
} finally {
  await browser.close();
  await server.close();
  rmSync(folder, { recursive: true, force: true });
}

const cell = (v) => (v >= 100 ? v.toFixed(0) : v.toPrecision(4));
console.log(`${"measure".padEnd(24)} ${"wasm".padStart(12)} ${"native".padStart(12)} ${"ratio".padStart(8)}`);
for (const r of rows) {
  console.log(`${r.what.padEnd(24)} ${cell(r.wasm).padStart(12)} ${cell(r.native).padStart(12)} ${r.ratio.toFixed(2).padStart(8)}`);
}
console.log(`export mp4 ${movies[0].frames} frames: ${exported.seconds.toFixed(1)} s for ${exported.running.toFixed(1)} s of movie (${exported.pictures} pictures, ${(exported.size / 1048576).toFixed(1)} MiB)`);
console.log(`ratio wasm-draw/native-draw ${Math.max(rows[0].ratio, rows[1].ratio).toFixed(2)}`);
console.log(`ratio wasm-open/native-open ${rows[2].ratio.toFixed(2)}`);
console.log(`ratio export-mp4/running-time ${(exported.seconds / exported.running).toFixed(3)}`);
