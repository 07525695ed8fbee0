// node web/bundle.mjs ENTRY OUT CORES: ENTRY (a module of the served folder) with everything it
// imports, statically or not, as the one ES module file OUT, which loads no other file. CORES is
// the folder of the single-file cores (glyphreel-core.single.js and glyphreel-core-plain.single.js,
// their wasm inside), which stand in for the served cores. A worker made as
//   new Worker(new URL("./some-worker.js", import.meta.url), { type: "module" })
// is bundled the same way and started from the bundle's own text (a Blob URL), so the bundle
// alone in a folder still has its worker. The bundler is esbuild, from the npm packages the build
// installs (GLYPHREEL_ESBUILD names its package folder).
import { readFile, writeFile } from "node:fs/promises";
import { createRequire } from "node:module";
import { dirname, join, resolve } from "node:path";

const [entry, out, cores] = process.argv.slice(2);
if (!entry || !out || !cores || !process.env.GLYPHREEL_ESBUILD) {
  console.error("usage: GLYPHREEL_ESBUILD=DIR node web/bundle.mjs ENTRY OUT CORES");
  process.exit(2);
}
const esbuild = createRequire(join(resolve(process.env.GLYPHREEL_ESBUILD), "package.json"))("esbuild");

const CORE = /^\.\/(glyphreel-core(?:-plain)?)\.js$/;
const WORKER =
  /new\s+Worker\(\s*new\s+URL\(\s*(["'])(\.{1,2}\/[^"']+)\1\s*,\s*import\.meta\.url\s*\)\s*,\s*\{\s*type\s*:\s*(["'])module\3\s*,?\s*\}\s*\)/g;

const oneFile = {
  name: "glyphreel-one-file",
  setup(build) {
    build.onResolve({ filter: CORE }, (args) => ({
      path: resolve(cores, CORE.exec(args.path)[1] + ".single.js"),
    }));
    build.onLoad({ filter: /\.m?js$/ }, async (args) => {
      const text = await readFile(args.path, "utf8");
      const workers = [...text.matchAll(WORKER)];
      if (workers.length === 0) return undefined;
      let contents = text;
      let tail = "";
      for (const [i, [whole, , path]] of workers.entries()) {
        const code = await bundleText(resolve(dirname(args.path), path));
        // One URL for every worker of that script: the text is large, and the URL is never
        // revoked while the page may start another.
        tail += `\nlet glyphreelWorkerUrl${i} = null;\nfunction glyphreelWorker${i}() {\n` +
          `  glyphreelWorkerUrl${i} ??= URL.createObjectURL(new Blob([${JSON.stringify(code)}], ` +
          `{ type: "text/javascript" }));\n  return glyphreelWorkerUrl${i};\n}\n`;
        contents = contents.replace(whole, `new Worker(glyphreelWorker${i}(), { type: "module" })`);
      }
      return { contents: contents + tail, loader: "js", resolveDir: dirname(args.path) };
    });
  },
};

function options(entryPoint) {
  return { entryPoints: [entryPoint], bundle: true, format: "esm", platform: "browser",
    target: "es2022", plugins: [oneFile], logLevel: "warning", legalComments: "inline" };
}

async function bundleText(entryPoint) {
  const result = await esbuild.build({ ...options(entryPoint), write: false });
  return result.outputFiles[0].text;
}

const text = await bundleText(resolve(entry));
const banner = "// Glyphreel for the browser in one file: its WebAssembly cores and every module it " +
  "loads are inside.\n";
await writeFile(out, banner + text);
