#!/usr/bin/env bash
# bash web/player/build.sh OUT ZLIB_DIR: adds the player, the page and the converter to the
# browser build in OUT (web/build.sh runs it after the core, with the zlib source it found):
#   glyphreel-tools.js/.wasm   the command's unwrap and repair, loaded only when a movie needs them
#   glyphreel-player.js        the Player class and the <glyphreel-player> element (+ .d.ts)
#   glyphreel-player.bundle.js the same with the core inside, one file
#   glyphreel-export.js        MP4 / WebM / GIF writing in the page
#   index.html, page.js, page.css   the page
#   vendor/                    the muxer and the GIF encoder from npm, so nothing is fetched at run time
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out=$1
zlib_dir=$2
here=$top/web/player
objs=$out/obj/tools
mkdir -p "$objs" "$out/vendor"

# The tools need deflate too (repair writes a new chunk), which the core leaves out.
zlib_sources=(adler32.c crc32.c deflate.c inffast.c inflate.c inftrees.c trees.c zutil.c)
tool_sources=(src/movie_tools/movie_repair.cpp src/movie_tools/unwrap.cpp src/files/output_check.cpp
  src/files/partial_output.cpp
  src/movie/movie_header.cpp web/player/tools_entry.cpp)
flags=(-O2 -fwasm-exceptions -Wall -Wextra -Werror)
objects=()
for f in "${zlib_sources[@]}"; do
  o=$objs/zlib_${f%.c}.o
  [ -f "$o" ] || emcc -O2 -DHAVE_UNISTD_H -w -c "$zlib_dir/$f" -o "$o"
  objects+=("$o")
done
for f in "${tool_sources[@]}"; do
  o=$objs/$(echo "${f%.cpp}" | tr '/' '_').o
  if [ ! -f "$o" ] || [ "$top/$f" -nt "$o" ]; then
    em++ -std=c++17 "${flags[@]}" -I"$top/src" -isystem "$zlib_dir" -c "$top/$f" -o "$o"
  fi
  objects+=("$o")
done
exports=_gr_tool_unwrap,_gr_tool_repair,_gr_tool_output,_gr_tool_output_size,_gr_tool_report
exports=$exports,_gr_tool_error,_gr_tool_release,_malloc,_free
em++ "${flags[@]}" "${objects[@]}" -sMODULARIZE=1 -sEXPORT_ES6=1 -sEXPORT_NAME=GlyphreelTools \
  -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=4GB -sENVIRONMENT=web,worker -sFORCE_FILESYSTEM=1 \
  -sEXPORTED_FUNCTIONS="$exports" -sEXPORTED_RUNTIME_METHODS=UTF8ToString,stringToUTF8,lengthBytesUTF8 \
  -o "$out/glyphreel-tools.js"

cp "$here/glyphreel-player.js" "$here/glyphreel-player.d.ts" "$here/movie-tools.js" "$out/"
cp "$top/web/export/glyphreel-export.js" "$top/web/export/glyphreel-export.d.ts" "$out/"
cp "$top/web/page/index.html" "$top/web/page/page.js" "$top/web/page/page.css" \
  "$top/web/page/glyphreel-icon.svg" "$out/"

# The player as one file with the core inside (glyphreel.bundle.js before it): a page embeds
# it with one script tag and no other file beside it but the tools, fetched only to unwrap or
# repair.
{
  echo "// Glyphreel's player element with its WebAssembly core inside: one file, no imports."
  cat "$out/glyphreel.bundle.js"
  sed -e '/^import { openMovie, GlyphreelError } from ".\/glyphreel.js";$/d' \
    -e '/^export { openMovie, GlyphreelError };$/d' "$here/glyphreel-player.js"
} >"$out/glyphreel-player.bundle.js"
if grep -q '^import .* from' "$out/glyphreel-player.bundle.js"; then
  echo "web/player/build.sh: glyphreel-player.bundle.js still imports a file" >&2
  exit 1
fi

# The muxer and the GIF encoder, as the lock file pins them.
npm_dir=$out/deps/player-npm
if [ ! -f "$npm_dir/node_modules/mediabunny/package.json" ] ||
  [ "$here/package-lock.json" -nt "$npm_dir/node_modules/mediabunny/package.json" ]; then
  if ! command -v npm >/dev/null; then
    echo "web/player/build.sh: the converter's muxer and GIF encoder come from npm; install npm" >&2
    exit 1
  fi
  mkdir -p "$npm_dir"
  cp "$here/package.json" "$here/package-lock.json" "$npm_dir/"
  (cd "$npm_dir" && npm ci --no-audit --no-fund --silent)
fi
cp "$npm_dir/node_modules/mediabunny/dist/bundles/mediabunny.min.mjs" "$out/vendor/mediabunny.js"
cp "$npm_dir/node_modules/gifenc/dist/gifenc.esm.js" "$out/vendor/gifenc.js"
cp "$npm_dir/node_modules/mediabunny/LICENSE" "$out/vendor/mediabunny.LICENSE" 2>/dev/null || true
cp "$npm_dir/node_modules/gifenc/LICENSE.md" "$out/vendor/gifenc.LICENSE.md"
