// The page's MP4 export of the 40,000-frame benchmark recording (80 x 25 cells at 100 fps, a few
// cells changing each frame) against its running time, in headless Chromium. Prints its row,
// then
//   ratio export-mp4/running-time VALUE   export seconds / the movie's seconds (goal <= 0.25)
//   node bench/web/export_mp4.mjs [FRAMES]   (after web/build.sh and a build with the benchmarks)
// bench/web/run.mjs calls exportMp4Ratio() with the page it has open.
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { launchBrowser, nativeBuild, openPage, startServer, webBuild } from "../../tests/web/harness.mjs";

export const exportFrames = 40000;

// Writes the recording into `folder` with the benchmarks' own writer; gives its path.
export function writeExportMovie(folder, frames = exportFrames) {
  const tool = join(nativeBuild, "bench/glyphreel_long_recording");
  if (!existsSync(tool)) throw new Error(`bench/web: no ${tool}: build with -DGLYPHREEL_BUILD_BENCH=ON`);
  const path = join(folder, "export.cmv");
  execFileSync(tool, [path, String(frames)]);
  return path;
}

// On `page` (any page of the web build), exports `movieUrl` whole to MP4 with the bundled look:
// {seconds, running, pictures, size}.
export async function exportMp4(page, movieUrl) {
  // Started in the page and looked at now and then: one call that long would outlast the
  // driver's protocol timeout.
  await page.evaluate(async (url) => {
    // A page exports again and again: the last export's result must not answer for this one.
    window.exportResult = undefined;
    const { openMovie } = await import("/glyphreel.js");
    const { exportVideo } = await import("/glyphreel-export.js");
    const movie = await openMovie(new Uint8Array(await (await fetch(url)).arrayBuffer()), {}, { name: "export.cmv" });
    const began = performance.now();
    window.exportRun = exportVideo(movie, { container: "mp4" }).then(
      (written) => ({ seconds: (performance.now() - began) / 1000, running: written.duration, pictures: written.pictures, size: written.size }),
      (error) => ({ error: String(error?.message ?? error) }),
    ).finally(() => movie.close());
    window.exportRun.then((result) => (window.exportResult = result));
  }, movieUrl);
  for (;;) {
    const result = await page.evaluate(() => window.exportResult);
    if (result?.error) throw new Error(`the export failed: ${result.error}`);
    if (result) return result;
    await new Promise((resolve) => setTimeout(resolve, 1000));
  }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const frames = Number(process.argv[2] ?? exportFrames);
  const folder = mkdtempSync(join(tmpdir(), "glyphreel-export-bench-"));
  const server = await startServer({ "/": webBuild, "/movies/": folder });
  const browser = await launchBrowser("chromium");
  try {
    writeExportMovie(folder, frames);
    const page = await openPage(browser, `${server.url}/index.html`);
    const r = await exportMp4(page, "/movies/export.cmv");
    console.log(`${"measure".padEnd(28)} ${"export s".padStart(10)} ${"movie s".padStart(10)} ${"pictures".padStart(9)} ${"MiB".padStart(8)}`);
    console.log(`${`export mp4 ${frames} frames`.padEnd(28)} ${r.seconds.toFixed(1).padStart(10)} ${r.running.toFixed(1).padStart(10)} ${String(r.pictures).padStart(9)} ${(r.size / 1048576).toFixed(2).padStart(8)}`);
    console.log(`ratio export-mp4/running-time ${(r.seconds / r.running).toFixed(3)}`);
  } finally {
    await browser.close();
    await server.close();
    rmSync(folder, { recursive: true, force: true });
  }
}
