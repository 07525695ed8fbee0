// The look of a movie, from a game folder's URL or a picked or dropped folder. The game's text
// files are read byte for byte, as the plug-in reads them.
import { fontFileName } from "./glyphreel.js";
import { GlyphreelLoadError, fetchBytes, fetchIfThere } from "./fetching.js";

function folderURL(url, base) {
  const text = String(url);
  return new URL(text.endsWith("/") ? text : text + "/", base);
}

// The look from URLs: `dfdir` a game folder on the server (its data/init/init.txt, the font
// FULLFONT names in data/art/, data/init/colors.txt), `tileset` an image, `colors` a palette.
// What dfdir lacks is left out, so the core's refusal names it. Gives {look, missing: [url]}.
export async function fetchLook({ dfdir, tileset, colors } = {}, base = document.baseURI) {
  const look = {};
  const missing = [];
  if (tileset) look.tileset = await fetchBytes(new URL(tileset, base), "the tileset");
  if (colors) look.colors = await fetchBytes(new URL(colors, base), "the palette");
  if (dfdir) {
    const root = folderURL(dfdir, base);
    const folder = {};
    const want = async (path) => {
      const bytes = await fetchIfThere(new URL(path, root));
      if (bytes) folder[path] = bytes;
      else missing.push(new URL(path, root).href);
      return bytes;
    };
    const init = await want("data/init/init.txt");
    if (init && !tileset) {
      const fonts = new Map();
      const fetchFont = async (name) => {
        if (!fonts.has(name)) fonts.set(name, await fetchIfThere(new URL("data/art/" + encodePath(name), root)));
        return fonts.get(name);
      };
      const name = await fontFileName(init, async (candidate) => (await fetchFont(candidate)) !== null);
      if (name) {
        const font = await fetchFont(name);
        if (font) folder["data/art/" + name] = font;
        else missing.push(new URL("data/art/" + encodePath(name), root).href);
      }
    }
    if (!colors) await want("data/init/colors.txt");
    look.gameFolder = folder;
  }
  return { look, missing };
}

function encodePath(name) {
  return name.split("/").map(encodeURIComponent).join("/");
}

// The look from a picked or dropped game folder: `files` are [{path, file}] with paths as the
// folder gives them ("Dwarf Fortress/data/init/init.txt"), the folder itself or one above it.
// Only the files the plug-in would read are read.
export async function lookFromFolder(files) {
  const byPath = new Map(files.map(({ path, file }) => [path.replace(/\\/g, "/").replace(/^\/+/, ""), file]));
  let prefix = null;
  for (const path of byPath.keys()) {
    if (path === "data/init/init.txt" || path.endsWith("/data/init/init.txt")) {
      const candidate = path.slice(0, path.length - "data/init/init.txt".length);
      if (prefix === null || candidate.length < prefix.length) prefix = candidate;
    }
  }
  if (prefix === null) {
    throw new GlyphreelLoadError(
      "the folder holds no data/init/init.txt: pick the game's own folder, the one with data/ in it");
  }
  const read = async (path) => new Uint8Array(await byPath.get(prefix + path).arrayBuffer());
  const folder = { "data/init/init.txt": await read("data/init/init.txt") };
  if (byPath.has(prefix + "data/init/colors.txt")) folder["data/init/colors.txt"] = await read("data/init/colors.txt");
  const name = await fontFileName(folder["data/init/init.txt"], (candidate) =>
    byPath.has(prefix + "data/art/" + candidate));
  if (name && byPath.has(prefix + "data/art/" + name)) folder["data/art/" + name] = await read("data/art/" + name);
  return { gameFolder: folder };
}

// The files of a folder dropped on the page, walked through the entries the browser gives;
// only the way down to data/init and data/art is walked, as a game folder holds thousands.
export async function filesFromDroppedEntry(entry) {
  const files = [];
  const readAll = (reader) =>
    new Promise((resolve, reject) => {
      const all = [];
      const next = () =>
        reader.readEntries((batch) => {
          if (batch.length === 0) resolve(all);
          else {
            all.push(...batch);
            next();
          }
        }, reject);
      next();
    });
  const walk = async (item, path, depth) => {
    if (item.isFile) {
      const file = await new Promise((resolve, reject) => item.file(resolve, reject));
      files.push({ path, file });
      return;
    }
    const parts = path.split("/");
    const name = parts[parts.length - 1];
    const parent = parts[parts.length - 2];
    const onTheWay = depth <= 1 || name === "data" || (parent === "data" && (name === "init" || name === "art"));
    if (!onTheWay) return;
    for (const child of await readAll(item.createReader())) {
      await walk(child, path + "/" + child.name, depth + 1);
    }
  };
  await walk(entry, entry.name, 0);
  return files;
}

