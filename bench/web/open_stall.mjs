// The page's longest stall while the player element opens a movie: a heartbeat on the page's
// thread, the longest gap between two of its turns from setting `src` to the first frame shown,
// for the 40,000-frame benchmark recording and a 1.2 MB movie whose one chunk inflates to
// 1.2 GB. Rounds alternate the two movies; prints a row for each, then
//   ratio open-stall/frame-time VALUE (LO-HI, N rounds)   the worse movie's median stall over
//                                                         one screen refresh (16.7 ms); goal <= 1.0
//   node bench/web/open_stall.mjs [ROUNDS]   (after web/build.sh and a build with the benchmarks)
// bench/web/run.mjs calls measureOpenStall() with its browser, server and movie folder.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { launchBrowser, nativeBuild, openPage, startServer, top, webBuild, writeInflatingMovie } from "../../tests/web/harness.mjs";

const FRAME_MS = 1000 / 60;

async function stallOnce(browser, serverUrl, movieUrl) {
  const page = await openPage(browser, `${serverUrl}/bench/stall.html`);
  try {
    return await page.evaluate(async (url) => {
      await customElements.whenDefined("glyphreel-player");
      const element = document.querySelector("glyphreel-player");
      let longest = 0;
      let last = performance.now();
      let beating = true;
      const beat = () => {
        const now = performance.now();
        longest = Math.max(longest, now - last);
        last = now;
        if (beating) setTimeout(beat, 0);
      };
      await new Promise((go) => setTimeout(go, 200));
      last = performance.now();
      beat();
      const shown = new Promise((resolve, reject) => {
        element.addEventListener("timeupdate", resolve, { once: true });
        element.addEventListener("error", (event) => reject(new Error(event.detail)), { once: true });
      });
      element.setAttribute("src", url);
      await shown;
      beating = false;
      return longest;
    }, movieUrl);
  } finally {
    await page.close();
  }
}

// {rows: [{what, median, low, high}], line}: the movies in `folder` as the server gives them
// under /movies/ (written there if `write`).
export async function measureOpenStall(browser, serverUrl, folder, rounds = 5) {
  const movies = [
    { what: "open stall 40000 frames", file: "long.cmv" },
    { what: "open stall 1.2 GB inflate", file: "inflating.cmv" },
  ];
  await writeInflatingMovie(join(folder, "inflating.cmv"), 1200);
  const times = movies.map(() => []);
  // A first round to warm the browser's caches, not counted.
  for (let round = -1; round < rounds; round++) {
    for (const [i, m] of movies.entries()) {
      const ms = await stallOnce(browser, serverUrl, `/movies/${m.file}`);
      if (round >= 0) times[i].push(ms);
    }
  }
  const rows = movies.map((m, i) => {
    const sorted = times[i].sort((a, b) => a - b);
    return { what: m.what, median: sorted[Math.floor(sorted.length / 2)], low: sorted[0], high: sorted[sorted.length - 1] };
  });
  const worst = rows.reduce((a, b) => (b.median > a.median ? b : a));
  const ratio = (v) => (v / FRAME_MS).toFixed(2);
  return { rows, line: `ratio open-stall/frame-time ${ratio(worst.median)} (${ratio(worst.low)}-${ratio(worst.high)}, ${rounds} rounds)` };
}

export function printOpenStall({ rows }) {
  for (const r of rows) {
    console.log(`${r.what.padEnd(28)} median ${r.median.toFixed(1)} ms (${r.low.toFixed(1)}-${r.high.toFixed(1)})`);
  }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const rounds = Number(process.argv[2] ?? 5);
  const folder = mkdtempSync(join(tmpdir(), "glyphreel-open-stall-"));
  execFileSync(join(nativeBuild, "bench/web/glyphreel_web_native_bench"), ["write", join(folder, "long.cmv"), "40000", "80", "25"]);
  const server = await startServer({ "/": webBuild, "/bench/": join(top, "bench/web"), "/movies/": folder });
  const browser = await launchBrowser("chromium");
  try {
    const result = await measureOpenStall(browser, server.url, folder, rounds);
    printOpenStall(result);
    console.log(result.line);
  } finally {
    await browser.close();
    await server.close();
    rmSync(folder, { recursive: true, force: true });
  }
}
