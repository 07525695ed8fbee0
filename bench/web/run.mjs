// The browser face against the native core, on one thread each: frames drawn a second (80 x 25
// and 200 x 75 cells), every cell of every other frame and the frames in order redrawing the
// cells that changed, and the time to open (survey) a long recording, in headless Chromium and
// natively with the same creation, look and chunk cache. A warm-up round of each measure is
// dropped (the engine's optimised code may come late); then the two sides take turns, first one,
// then the other, for ROUNDS rounds (5 at least). Prints a table of medians, then each ratio as
// the median of the rounds' ratios with their spread:
//   ratio wasm-draw/native-draw VALUE (LO-HI, N rounds)  native frames a second / wasm ones,
//                                                        every cell drawn (the worse size)
//   ratio wasm-play/native-play VALUE (LO-HI, N rounds)  the same for frames in order
//   ratio wasm-open/native-open VALUE (LO-HI, N rounds)  wasm open time / native open time
//   ratio export-mp4/running-time VALUE (LO-HI, N rounds) the page's MP4 export of a 10,000-frame
//                                                        movie of the long one's kind (100 s, four
//                                                        encoders as for the long one) / its
//                                                        running time, one export a round
//   ratio open-stall/frame-time VALUE (LO-HI, N rounds) the page's longest stall opening a movie
//                                                        / 16.7 ms (open_stall.mjs)
// The table also weighs the browser's own inflate (DecompressionStream) of the long recording's
// chunks against the native open, for the choice of the core's compiled-in zlib.
//   node bench/web/run.mjs [SECONDS] [ROUNDS]  (after web/build.sh and a build with the
//     benchmarks; SECONDS a round of each measure, 0.5 by default; ROUNDS 5 by default)
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchBrowser, nativeBuild, openPage, startServer, top, webBuild } from "../../tests/web/harness.mjs";
import { exportMp4 } from "./export_mp4.mjs";
import { measureOpenStall, printOpenStall } from "./open_stall.mjs";

const budget = Number(process.argv[2] ?? 0.5);
const rounds = Math.max(5, Number(process.argv[3] ?? 5));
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
  { name: "80x25", file: "long.cmv", frames: 40000, columns: 80, rows: 25 },
  { name: "200x75", file: "wide.cmv", frames: 2000, columns: 200, rows: 75 },
];
// The export's own: as long a movie as keeps the export's four encoders busy, short enough that
// every round exports it whole.
const exportMovie = { file: "export.cmv", frames: 10000, columns: 80, rows: 25 };
for (const m of [...movies, exportMovie]) native("write", join(folder, m.file), m.frames, m.columns, m.rows);

const server = await startServer({ "/": webBuild, "/bench/": join(top, "bench/web"), "/movies/": folder });
const browser = await launchBrowser("chromium");
const rows = [];
let exported;
let stall;
try {
  const page = await openPage(browser, `${server.url}/bench/bench.html`);
  await page.evaluate(() => window.benchReady);
  // The machine may be shared: the sides take turns, each going first in every other round, and
  // the median round tells; `ratio` of a round's two values is what is compared.
  const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const middle = sorted.length >> 1;
    return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  };
  const turns = async (what, wasmRun, nativeRun, ratio) => {
    await wasmRun();
    nativeRun();
    const wasm = [], nat = [], ratios = [];
    for (let round = 0; round < rounds; round++) {
      let w, n;
      if (round % 2 === 0) {
        w = await wasmRun();
        n = nativeRun();
      } else {
        n = nativeRun();
        w = await wasmRun();
      }
      wasm.push(w);
      nat.push(n);
      ratios.push(ratio(w, n));
    }
    return { what, wasm: median(wasm), native: median(nat), ratio: median(ratios), low: Math.min(...ratios), high: Math.max(...ratios), rounds };
  };
  for (const way of ["draw", "play"]) {
    for (const m of movies) {
      rows.push(await turns(
        `${way} ${m.name} (frames/s)`,
        () => page.evaluate((u, b, w) => window.benchDraw(u, b, w), `/movies/${m.file}`, budget, way),
        () => native(way, join(folder, m.file), bundled, budget),
        (w, n) => n / w,
      ));
    }
  }
  const long = movies[0];
  rows.push(await turns(
    `open ${long.frames} frames (s)`,
    () => page.evaluate((u, b) => window.benchOpen(u, b), `/movies/${long.file}`, budget),
    () => native("open", join(folder, long.file), bundled, budget),
    (w, n) => w / n,
  ));
  const open = rows[rows.length - 1];
  // Not a goal: the browser's own inflate of the same chunks, beside the core's whole open.
  const browserInflate = await page.evaluate((u) => window.benchBrowserInflate(u), `/movies/${long.file}`);
  rows.push({ what: "DecompressionStream (s)", wasm: browserInflate, native: open.native, ratio: browserInflate / open.native });
  exported = [];
  for (let round = 0; round < rounds; round++) exported.push(await exportMp4(page, `/movies/${exportMovie.file}`));
  stall = await measureOpenStall(browser, server.url, folder, rounds);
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
const exportRatios = exported.map((e) => e.seconds / e.running);
const lastExport = exported[exported.length - 1];
console.log(`export mp4 ${exportMovie.frames} frames: ${lastExport.seconds.toFixed(1)} s for ${lastExport.running.toFixed(1)} s of movie (${lastExport.pictures} pictures, ${(lastExport.size / 1048576).toFixed(1)} MiB)`);
const line = (name, r, digits = 2) =>
  console.log(`ratio ${name} ${r.ratio.toFixed(digits)} (${r.low.toFixed(digits)}-${r.high.toFixed(digits)}, ${r.rounds} rounds)`);
printOpenStall(stall);
const worse = (a, b) => (a.ratio >= b.ratio ? a : b);
const [draw80, draw200, play80, play200, openRow] = rows;
line("wasm-draw/native-draw", worse(draw80, draw200));
line("wasm-play/native-play", worse(play80, play200));
line("wasm-open/native-open", openRow);
const sortedExports = [...exportRatios].sort((a, b) => a - b);
line("export-mp4/running-time", {
  ratio: sortedExports[sortedExports.length >> 1],
  low: sortedExports[0],
  high: sortedExports[sortedExports.length - 1],
  rounds: sortedExports.length,
}, 3);
console.log(stall.line);
