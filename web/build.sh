#!/usr/bin/env bash
# bash web/build.sh [OUT]: builds the browser face into OUT (build/web/ by default): the core in
# WebAssembly (glyphreel-core.js and .wasm, and a plain one without SIMD, glyphreel-core-plain), the module glyphreel.js with its type declarations,
# the standalone bundle glyphreel.bundle.js (the wasm inside, no other file needed), and the npm
# packages the browser tests drive the browsers with. Run as root on Debian it installs what it
# needs (emscripten, zlib's source package, node's npm); otherwise it says what to run.
#   GLYPHREEL_WEB_NO_NPM=1 leaves out the test drivers (the page's converter still takes its
#   muxer and GIF encoder from npm).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$top/build/web}
mkdir -p "$out"
out=$(cd "$out" && pwd)
deps=$out/deps
mkdir -p "$deps"

say() { echo "web/build.sh: $*" >&2; }

# Debian's packages: emscripten for the core, dpkg-dev to unpack zlib's source package, stb for
# the image reader (its headers only), npm for the test drivers.
packages="emscripten dpkg-dev libstb-dev"
[ "${GLYPHREEL_WEB_NO_NPM:-}" = 1 ] || command -v npm >/dev/null || packages="$packages npm"
missing=""
for p in $packages; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing="$missing $p"
done
if [ -n "$missing" ]; then
  if [ "$(id -u)" != 0 ]; then
    say "missing Debian packages; install them with:"
    echo "  sudo apt-get install -y$missing" >&2
    exit 1
  fi
  say "installing$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq -o DPkg::Lock::Timeout=900 --no-install-recommends $missing >/dev/null
fi

# The converter's muxer and GIF encoder, and the test drivers, come from the npm registry. Where
# it cannot be reached (a root whose certificates do not cover this network's way out, say) the
# page cannot be built: that is said with npm's reason, and the build ends with status 3, which
# the test run reports as a stage not run, never as passed.
need_npm=0
[ -f "$out/deps/player-npm/node_modules/mediabunny/package.json" ] || need_npm=1
[ "${GLYPHREEL_WEB_NO_NPM:-}" = 1 ] || [ -f "$top/tests/web/node_modules/.package-lock.json" ] ||
  need_npm=1
if [ $need_npm = 1 ] && ! ping=$(timeout 60 npm ping --fetch-retries=0 --fetch-timeout=20000 2>&1); then
  why=$(printf '%s\n' "$ping" | grep -m 1 'reason:' || printf '%s\n' "$ping" | tail -n 1)
  say "the npm registry cannot be reached (npm ping): ${why#npm ERR! }"
  exit 3
fi

# Emscripten's optimizer runs under node and needs Debian's acorn, which a node not installed by
# Debian does not find by itself.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# zlib from Debian's source package: emscripten's own zlib is a port it downloads, which a build
# without the internet cannot have. The source is fetched once into deps/.
zlib_dir=$(find "$deps" -maxdepth 1 -type d -name 'zlib-*' 2>/dev/null | head -n 1)
if [ -z "$zlib_dir" ] || [ ! -f "$zlib_dir/inflate.c" ]; then
  if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    if [ "$(id -u)" != 0 ]; then
      say "zlib's source comes from Debian's source packages, and apt has no deb-src entry."
      say "add one (as root) and fetch the source list, then run this again:"
      echo "  sudo sed 's/^Types: deb\$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources" \
        "| sudo tee /etc/apt/sources.list.d/glyphreel-deb-src.sources && sudo apt-get update" >&2
      exit 1
    fi
    say "adding a deb-src entry for zlib's source package"
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
        >/etc/apt/sources.list.d/glyphreel-deb-src.sources
    else
      grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
        >/etc/apt/sources.list.d/glyphreel-deb-src.list
    fi
    apt-get update -qq
  fi
  # A mirror may lack the newest version's source (a security update's, say): then the older
  # versions apt knows are tried, newest first, and the build says loudly which one it took,
  # since the update it lacks may mend the very inflate code the page runs on others' files.
  fetched=0
  newest=$(apt-cache showsrc zlib 2>/dev/null | sed -n 's/^Version: //p' | sort -ruV | head -n 1)
  # Objects of another version's source would otherwise look newer than these files.
  rm -f "$deps/zlib.version" "$out"/obj/*/zlib_*.o
  for version in "" $(apt-cache showsrc zlib 2>/dev/null | sed -n 's/^Version: //p' | sort -ruV); do
    if (cd "$deps" && apt-get source -qq "zlib${version:+=$version}" >/dev/null 2>&1); then
      fetched=1
      echo "${version:-$newest}" >"$deps/zlib.version"
      break
    fi
  done
  if [ $fetched = 0 ]; then
    say "'apt-get source zlib' failed; with a deb-src entry in apt's sources, run 'apt-get update' first"
    exit 1
  fi
  zlib_dir=$(find "$deps" -maxdepth 1 -type d -name 'zlib-*' | head -n 1)
fi

# Said on every build, not only the one that fetched it.
newest=$(apt-cache showsrc zlib 2>/dev/null | sed -n 's/^Version: //p' | sort -ruV | head -n 1)
taken=$(cat "$deps/zlib.version" 2>/dev/null || true)
if [ -n "$newest" ] && [ -n "$taken" ] && [ "$taken" != "$newest" ]; then
  say "WARNING: the core is built with zlib $taken: the source of zlib $newest, with fixes the" \
    "older lacks, could not be fetched (remove $zlib_dir to try again)"
fi

# stb is reached as <stb/stb_image.h>, without the rest of the system's headers.
mkdir -p "$deps/include"
ln -sfn /usr/include/stb "$deps/include/stb"

# The core: everything the plug-in's creation needs that knows nothing of a host. AVX2 is left
# out by the compiler itself (the kernels are for x86 only), so the plain path is what runs, in
# every browser; the module uses no wasm SIMD either.
core_sources=(
  src/movie/movie_header.cpp src/movie/chunk_inflater.cpp src/movie/cmv_chunks.cpp
  src/movie/decoder.cpp src/movie/chunk_index.cpp src/movie/chunk_cache.cpp
  src/movie/movie_store.cpp src/movie/movie_file.cpp src/files/file_name.cpp
  src/gamefiles/tag_lookup.cpp src/gamefiles/font_name.cpp src/gamefiles/palette.cpp
  src/image/image_file.cpp src/image/pixel_rows.cpp src/image/stb_image_impl.cpp
  src/clip/cpu_features.cpp src/clip/direct_drawing.cpp src/clip/indexed_glyphs.cpp
  src/clip/indexed_avx2.cpp src/clip/indexed_wasm_simd.cpp src/clip/term_tiles.cpp
  src/clip/term_tiles_avx2.cpp
  src/clip/cell_renderer.cpp src/clip/frame_store.cpp src/clip/movie_clip.cpp
  src/plugin/creation/creation.cpp src/plugin/creation/tileset.cpp
  src/plugin/creation/picture_clip.cpp
  web/core/web_creation_host.cpp web/core/entry.cpp
)
zlib_sources=(adler32.c crc32.c inffast.c inflate.c inftrees.c zutil.c)

# Two cores from the same sources: one with WebAssembly's 128-bit SIMD (which Chromium, Firefox
# and Safari 16.4 on run) for its vector kernels, and a plain one for engines without it;
# glyphreel.js loads the one the engine can run. Exceptions are emscripten's own (-fexceptions,
# the kind Debian's emscripten has its C++ library built for); the drawing's inner loops throw
# nothing, so they cost nothing there.
flags=(-O3 -fexceptions -Wall -Wextra -Werror)
jobs=${GLYPHREEL_JOBS:-$(nproc 2>/dev/null || echo 2)}
[ "$jobs" -gt 4 ] && jobs=4
compile() {  # compile SOURCE OBJECT COMMAND...: only when the source or a header is newer
  local source=$1 object=$2
  shift 2
  if [ ! -f "$object" ] || [ -n "$(find "$top/src" "$top/web/core" "$source" -newer "$object" \
    \( -name '*.h' -o -path "$source" \) -print -quit 2>/dev/null)" ]; then
    "$@" -c "$source" -o "$object"
  fi
}

# The bundled look, a game folder of our own inside the module: the example tileset named by its
# init.txt, and the example palette as its colors.txt.
bundled=$deps/bundled
mkdir -p "$bundled/data/init" "$bundled/data/art"
echo "[FULLFONT:fixed-8x13-cp437.png]" >"$bundled/data/init/init.txt"
cp "$top/examples/glyphreel-colors.txt" "$bundled/data/init/colors.txt"
cp "$top/examples/fixed-8x13-cp437.png" "$bundled/data/art/"

exports=_gr_open,_gr_close,_gr_width,_gr_height,_gr_frames,_gr_fps_numerator,_gr_fps_denominator
exports=$exports,_gr_draw_rgba,_gr_last_error,_malloc,_free

build_core() {  # build_core NAME EXPORT_NAME FLAGS...: NAME.js and NAME.wasm, and a single file
  local name=$1 export_name=$2
  shift 2
  local objs=$out/obj/$name
  mkdir -p "$objs"
  local objects=() pids=() f o
  for f in "${zlib_sources[@]}"; do
    o=$objs/zlib_${f%.c}.o
    objects+=("$o")
    compile "$zlib_dir/$f" "$o" emcc -O3 "$@" -DHAVE_UNISTD_H -w &
    pids+=($!)
    if [ ${#pids[@]} -ge "$jobs" ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
  done
  for f in "${core_sources[@]}"; do
    o=$objs/$(echo "${f%.cpp}" | tr '/' '_').o
    objects+=("$o")
    compile "$top/$f" "$o" em++ -std=c++17 "${flags[@]}" "$@" -I"$top/src" -I"$top/web/core" \
      -isystem "$zlib_dir" -isystem "$deps/include" &
    pids+=($!)
    if [ ${#pids[@]} -ge "$jobs" ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
  done
  for p in "${pids[@]}"; do wait "$p"; done
  local link=(em++ "${flags[@]}" "$@" "${objects[@]}" -sMODULARIZE=1 -sEXPORT_ES6=1
    -sEXPORT_NAME="$export_name" -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=4GB
    -sENVIRONMENT=web,worker -sFILESYSTEM=1 -sFORCE_FILESYSTEM=1
    -sEXPORTED_FUNCTIONS="$exports" -sEXPORTED_RUNTIME_METHODS=FS,ccall,cwrap,UTF8ToString
    -sINCOMING_MODULE_JS_API=locateFile,wasmBinary,instantiateWasm,preRun
    --embed-file "$bundled@/glyphreel/bundled")
  "${link[@]}" -o "$out/$name.js"
  "${link[@]}" -sSINGLE_FILE=1 -o "$deps/$name.single.js"
}
build_core glyphreel-core GlyphreelCore -msimd128
build_core glyphreel-core-plain GlyphreelCorePlain

# The module and its declarations as written, and the example movie for the page.
cp "$top/web/src/glyphreel.js" "$top/web/src/glyphreel.d.ts" "$top/web/src/package.json" "$out/"
cp "$top/examples/example.cmv" "$out/"

# The standalone bundle: both single-file cores (their wasm inside) and the module in one ES
# module file that imports nothing.
{
  echo "// Glyphreel's browser module with its WebAssembly cores inside: one file, no imports."
  sed 's/^export default GlyphreelCore;*$//' "$deps/glyphreel-core.single.js"
  sed 's/^export default GlyphreelCorePlain;*$//' "$deps/glyphreel-core-plain.single.js"
  echo "const GLYPHREEL_BUNDLED_CORES = { simd: GlyphreelCore, plain: GlyphreelCorePlain };"
  cat "$top/web/src/glyphreel.js"
} >"$out/glyphreel.bundle.js"

# The player, the page and the converter.
bash "$top/web/player/build.sh" "$out" "$zlib_dir"

# The test drivers: puppeteer-core drives the system's Chromium and Firefox (no browser of its
# own is downloaded).
if [ "${GLYPHREEL_WEB_NO_NPM:-}" != 1 ]; then
  installed=$top/tests/web/node_modules/.package-lock.json
  if [ ! -f "$installed" ] || [ "$top/tests/web/package-lock.json" -nt "$installed" ]; then
    say "installing the test drivers (npm ci in tests/web)"
    (cd "$top/tests/web" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --silent)
  fi
fi
say "built $out"
