// What every browser test and benchmark of the web face shares: a static server on 127.0.0.1
// over a few folders, and Debian's chromium and firefox-esr launched through puppeteer-core
// (which downloads no browser of its own). Firefox is driven over WebDriver BiDi, which
// firefox-esr speaks itself: no geckodriver and no patched build are needed.
import { createServer } from "node:http";
import { createDeflate } from "node:zlib";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { extname, join, normalize, resolve, sep, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";

export const top = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
// The built page and module (web/build.sh), and the native build for the command's digests.
export const webBuild = resolve(process.env.GLYPHREEL_WEB_BUILD ?? join(top, "build/web"));
export const nativeBuild = resolve(process.env.GLYPHREEL_BUILD ?? join(top, "build/release"));
export const dfdata = resolve(process.env.GLYPHREEL_DFDATA ?? join(top, "../shared/dfdata"));

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".json": "application/json",
  ".wasm": "application/wasm",
  ".css": "text/css",
  ".png": "image/png",
  ".bmp": "image/bmp",
  ".txt": "text/plain; charset=utf-8",
  ".svg": "image/svg+xml",
};

// Serves `mounts` ({"/url/prefix/": "/folder", ...}, the longest prefix winning) on 127.0.0.1 at
// a free port. Resolves to {url, close()}. A request with `?slices=N&pause=MS` gets its file in N
// slices, MS milliseconds apart, as a slow network gives it.
export function startServer(mounts) {
  const prefixes = Object.keys(mounts).sort((a, b) => b.length - a.length);
  const server = createServer((request, response) => {
    let path;
    let query;
    try {
      const url = new URL(request.url, "http://x");
      path = decodeURIComponent(url.pathname);
      query = url.searchParams;
    } catch {
      return notFound(response);
    }
    const prefix = prefixes.find((p) => path.startsWith(p));
    if (prefix === undefined) return notFound(response);
    const root = resolve(mounts[prefix]);
    let file = normalize(join(root, path.slice(prefix.length)));
    if (file !== root && !file.startsWith(root + sep)) return notFound(response);
    if (existsSync(file) && statSync(file).isDirectory()) file = join(file, "index.html");
    if (!existsSync(file) || !statSync(file).isFile()) return notFound(response);
    const bytes = readFileSync(file);
    response.writeHead(200, {
      "Content-Type": types[extname(file).toLowerCase()] ?? "application/octet-stream",
      "Cache-Control": "no-store",
      "Content-Length": bytes.length,
    });
    const slices = Math.max(1, Math.min(1000, Number(query.get("slices")) || 1));
    sendSlices(response, bytes, slices, Math.min(5000, Number(query.get("pause")) || 0));
  });
  return new Promise((done) => {
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      done({ url: `http://127.0.0.1:${port}`, close: () => new Promise((c) => server.close(c)) });
    });
  });
}

function sendSlices(response, bytes, slices, pause) {
  const size = Math.ceil(bytes.length / slices);
  let at = 0;
  const next = () => {
    if (response.destroyed) return;
    if (at + size >= bytes.length) return response.end(bytes.subarray(at));
    response.write(bytes.subarray(at, at + size));
    at += size;
    setTimeout(next, pause);
  };
  next();
}

function notFound(response) {
  response.writeHead(404, { "Content-Type": "text/plain" });
  response.end("not found");
}

const isRoot = typeof process.getuid === "function" && process.getuid() === 0;

// The browsers the tests run in, by name: GLYPHREEL_BROWSERS="chromium firefox" by default.
export const browserNames = (process.env.GLYPHREEL_BROWSERS ?? "chromium firefox")
  .split(/\s+/)
  .filter((b) => b !== "");

export const browserPaths = {
  chromium: process.env.GLYPHREEL_CHROMIUM ?? "/usr/bin/chromium",
  firefox: process.env.GLYPHREEL_FIREFOX ?? "/usr/bin/firefox-esr",
};

// Launches Debian's browser `name` ("chromium" or "firefox") headless. Chromium's sandbox cannot
// start as root, so only then is it turned off.
export async function launchBrowser(name, extraArgs = []) {
  const executablePath = browserPaths[name];
  if (!executablePath || !existsSync(executablePath)) {
    throw new Error(`no ${name} at ${executablePath}: install Debian's ${name === "firefox" ? "firefox-esr" : name}`);
  }
  if (name === "chromium") {
    return puppeteer.launch({
      browser: "chrome",
      executablePath,
      headless: true,
      args: [...(isRoot ? ["--no-sandbox"] : []), "--disable-gpu", "--mute-audio", ...extraArgs],
    });
  }
  if (name === "firefox") {
    return puppeteer.launch({
      browser: "firefox",
      protocol: "webDriverBiDi",
      executablePath,
      headless: true,
      args: extraArgs,
    });
  }
  throw new Error(`unknown browser '${name}'`);
}

// A new page at `url`, its console errors and uncaught exceptions collected in page.problems,
// the URLs it asked for in page.requests.
export async function openPage(browser, url) {
  const page = await browser.newPage();
  page.problems = [];
  page.requests = [];
  page.on("request", (request) => page.requests.push(request.url()));
  page.on("pageerror", (error) => page.problems.push(String(error?.message ?? error)));
  page.on("console", (message) => {
    if (message.type() === "error") page.problems.push(message.text());
  });
  await page.goto(url, { waitUntil: "load" });
  return page;
}

// The glyphreel command of the native build.
export function glyphreelCommand() {
  const command = join(nativeBuild, "cli/glyphreel");
  if (!existsSync(command)) {
    throw new Error(`no glyphreel command at ${command}: build the project (cmake) first, or set GLYPHREEL_BUILD`);
  }
  return command;
}

// `glyphreel render MOVIE ARGS... --framemd5` parsed: {width, height, frames, fps, md5s}.
export function commandFrameMd5(movie, args) {
  const text = execFileSync(glyphreelCommand(), ["render", movie, ...args, "--framemd5"], {
    encoding: "utf8",
    maxBuffer: 1 << 28,
  });
  const facts = { md5s: [] };
  for (const line of text.split("\n")) {
    const [key, a, b] = line.split(" ");
    if (key === "frame") facts.md5s[Number(a)] = b;
    else if (key === "width" || key === "height" || key === "frames") facts[key] = Number(a);
    else if (key === "fps") facts.fps = a;
  }
  return facts;
}

// A CMV of 80 x 25 cells whose one chunk, about a thousandth of `megabytes`, inflates to
// `megabytes` of blank frames: the hostile movie a page must open without stalling.
export async function writeInflatingMovie(path, megabytes) {
  const deflate = createDeflate({ level: 9 });
  const parts = [];
  deflate.on("data", (part) => parts.push(part));
  const zeros = Buffer.alloc(1 << 20);
  for (let i = 0; i < megabytes; i++) if (!deflate.write(zeros)) await new Promise((go) => deflate.once("drain", go));
  const ended = new Promise((done) => deflate.on("end", done));
  deflate.end();
  await ended;
  const chunk = Buffer.concat(parts);
  const head = Buffer.alloc(20);
  [10000, 80, 25, 2, chunk.length].forEach((value, i) => head.writeInt32LE(value, i * 4));
  writeFileSync(path, Buffer.concat([head, chunk]));
}
