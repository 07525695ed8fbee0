#!/usr/bin/env bash
# bash web/build.sh [OUT]: builds the browser face into OUT (build/web/ by default), which then
# holds exactly what is served, and nothing else:
#   glyphreel-core.js/.wasm, glyphreel-core-plain.js/.wasm   the core (with WebAssembly SIMD, and
#                              without, for engines that lack it), the command's unwrap and repair in
#   glyphreel.js (+ .d.ts), package.json                      the module
#   glyphreel.bundle.js        the module in one file, the cores inside
#   glyphreel-player.js (+ .d.ts), glyphreel-player.bundle.js the player and its element; the bundle
#                              is one file holding everything the player loads, its worker included
#   glyphreel-export.js (+ .d.ts), vendor/                    the converter, its muxer and GIF encoder
#                              beside their licences
#   index.html, page.js, find-box.js, page.css, glyphreel-icon.svg, example.cmv   the page
# What is built on the way (the CMake trees of the two cores, zlib's source, the npm packages) goes
# into OUT-build/ (build/web-build/). Nothing is installed here: .ci/install-deps.sh web does that,
# and this says what is missing.
#   GLYPHREEL_WEB_NO_NPM=1 leaves out the browser tests' drivers (the page's converter and the
#   bundles still take their muxer, GIF encoder and bundler from npm).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
say() { echo "web/build.sh: $*" >&2; }
out=${1:-$top/build/web}
mkdir -p "$out"
out=$(cd "$out" && pwd)
# The folder is laid out afresh, so it must be one of its own: never one above the source tree,
# nor one holding anything but an earlier build.
case "$top/" in
  "$out"/*) say "'$out' holds the source tree: give a folder of its own, such as build/web" && exit 2 ;;
esac
if [ -n "$(ls -A "$out")" ] && [ ! -f "$out/glyphreel.js" ]; then
  say "'$out' holds files of another kind than this build's: give an empty folder, or build/web"
  exit 2
fi
work=$out-build
mkdir -p "$work"

# Debian's packages: emscripten for the core, dpkg-dev to unpack zlib's source package, stb for
# the image reader (its headers only), node's npm for the converter's parts and the bundler.
missing=""
for p in emscripten dpkg-dev libstb-dev; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing="$missing $p"
done
for command in cmake npm; do
  command -v $command >/dev/null || missing="$missing $command"
done
if [ -n "$missing" ]; then
  say "missing:$missing; install what the browser build needs with:"
  echo "  sudo bash .ci/install-deps.sh web" >&2
  exit 1
fi

# The muxer, the GIF encoder, the bundler and the test drivers come from the npm registry. Where
# it cannot be reached (a root whose certificates do not cover this network's way out, say) the
# page cannot be built: that is said with npm's reason, and the build ends with status 3, which
# the test run reports as a stage not run, never as passed.
npm_dir=$work/npm
need_npm=0
[ -f "$npm_dir/node_modules/.package-lock.json" ] &&
  [ ! "$top/web/player/package-lock.json" -nt "$npm_dir/node_modules/.package-lock.json" ] || need_npm=1
[ "${GLYPHREEL_WEB_NO_NPM:-}" = 1 ] || [ -f "$top/tests/web/node_modules/.package-lock.json" ] ||
  need_npm=1
if [ $need_npm = 1 ] && ! ping=$(timeout 60 npm ping --fetch-retries=0 --fetch-timeout=20000 2>&1); then
  why=$(printf '%s\n' "$ping" | grep -m 1 'reason:' || printf '%s\n' "$ping" | tail -n 1)
  say "the npm registry cannot be reached (npm ping): ${why#npm ERR! }"
  exit 3
fi
if [ ! -f "$npm_dir/node_modules/.package-lock.json" ] ||
  [ "$top/web/player/package-lock.json" -nt "$npm_dir/node_modules/.package-lock.json" ]; then
  mkdir -p "$npm_dir"
  cp "$top/web/player/package.json" "$top/web/player/package-lock.json" "$npm_dir/"
  (cd "$npm_dir" && npm ci --no-audit --no-fund --silent)
fi

# zlib from Debian's source package (emscripten's own zlib is a port it downloads, which a build
# without the internet cannot have), fetched once.
deps=$work/deps
mkdir -p "$deps"
zlib_dir=$(find "$deps" -maxdepth 1 -type d -name 'zlib-*' 2>/dev/null | head -n 1)
if [ -z "$zlib_dir" ] || [ ! -f "$zlib_dir/inflate.c" ]; then
  if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    say "zlib's source comes from Debian's source packages, and apt has no deb-src entry;" \
      "'sudo bash .ci/install-deps.sh web' adds one"
    exit 1
  fi
  # A mirror may lack the newest version's source (a security update's, say): then the older
  # versions apt knows are tried, newest first, and the build says loudly which one it took,
  # since the update it lacks may mend the very inflate code the page runs on others' files.
  fetched=0
  newest=$(apt-cache showsrc zlib 2>/dev/null | sed -n 's/^Version: //p' | sort -ruV | head -n 1)
  rm -rf "$deps"/zlib* "$work"/simd "$work"/plain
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

# The two cores, each a CMake tree over the native libraries' own source lists; the build knows
# every header each object includes.
jobs=${GLYPHREEL_JOBS:-$(nproc 2>/dev/null || echo 2)}
[ "$jobs" -gt 4 ] && jobs=4
for kind in simd plain; do
  simd=ON
  [ $kind = plain ] && simd=OFF
  cmake -S "$top" -B "$work/$kind" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/emscripten.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DGLYPHREEL_WASM_SIMD=$simd -DGLYPHREEL_ZLIB_SOURCE="$zlib_dir" \
    -DGLYPHREEL_WEB_OUT="$work/$kind/served" >/dev/null
  cmake --build "$work/$kind" -j "$jobs" >/dev/null
done

# What is served, laid out afresh: nothing of an earlier build stays behind.
rm -rf "$out"
mkdir -p "$out/vendor"
cp "$work"/simd/served/glyphreel-core.{js,wasm} "$work"/plain/served/glyphreel-core-plain.{js,wasm} "$out/"
cp "$top/web/src/glyphreel.js" "$top/web/src/glyphreel.d.ts" "$top/web/src/package.json" "$out/"
# Every module of the player, however it is split, with its declarations.
cp "$top"/web/player/*.js "$top"/web/player/*.d.ts "$out/"
cp "$top/web/export/glyphreel-export.js" "$top/web/export/glyphreel-export.d.ts" "$out/"
cp "$top/web/page/index.html" "$top/web/page/page.js" "$top/web/page/find-box.js" \
  "$top/web/page/page.css" "$top/web/page/glyphreel-icon.svg" "$top/examples/example.cmv" "$out/"
modules=$npm_dir/node_modules
cp "$modules/mediabunny/dist/bundles/mediabunny.min.mjs" "$out/vendor/mediabunny.js"
cp "$modules/mediabunny/LICENSE" "$out/vendor/mediabunny.LICENSE"
cp "$modules/gifenc/dist/gifenc.esm.js" "$out/vendor/gifenc.js"
cp "$modules/gifenc/LICENSE.md" "$out/vendor/gifenc.LICENSE.md"

# The bundles, from the served modules themselves, so whatever they import is followed.
cores=$work/cores
mkdir -p "$cores"
cp "$work/simd/glyphreel-core.single.js" "$work/plain/glyphreel-core-plain.single.js" "$cores/"
export GLYPHREEL_ESBUILD=$modules/esbuild
node "$top/web/bundle.mjs" "$out/glyphreel.js" "$out/glyphreel.bundle.js" "$cores"
node "$top/web/bundle.mjs" "$out/glyphreel-player.js" "$out/glyphreel-player.bundle.js" "$cores"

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
