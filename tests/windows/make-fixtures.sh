#!/usr/bin/env bash
# make-fixtures.sh DIR: writes the inputs that the Windows comparison runs on both builds.
#   DIR/game/         a small game folder of our own: init.txt naming a tileset, colors.txt with
#                     Windows line ends, and a 64x64 BMP tileset (4x4 glyphs, magenta keyed)
#   DIR/movies/       well-formed movies of every kind: CCMV, CMV 10000, 10001 (with sounds) and
#                     10005, the CMV chunks as stored zlib blocks; long.cmv, 1000 frames
#                     that each differ from the one before
#   DIR/bad/          files each of which is refused for one reason
# Only bash is needed: the bytes are spelled out here, so the fixtures need no build of ours.
set -euo pipefail
out=${1:?usage: make-fixtures.sh DIR}
mkdir -p "$out/game/data/init" "$out/game/data/art" "$out/movies" "$out/bad"

# Bytes are gathered in B as \xHH text (no subshell per byte) and written with printf %b.
B=""
b8() { printf -v _hex '\\x%02x' $(($1 & 255)); B+=$_hex; }
b16() { b8 "$1"; b8 $(($1 >> 8)); }
b32() { b8 "$1"; b8 $(($1 >> 8)); b8 $(($1 >> 16)); b8 $(($1 >> 24)); }
b32be() { b8 $(($1 >> 24)); b8 $(($1 >> 16)); b8 $(($1 >> 8)); b8 "$1"; }
zeros() { local i; for ((i = 0; i < $1; i++)); do B+='\x00'; done; }
start() { B=""; }
finish() { printf '%b' "$B" >"$1"; }

# A CMV chunk: its length word, then a zlib stream (RFC 1950) holding the byte values "$@" in
# one stored deflate block.
chunk_stored() {
  local n=$# a=1 b=0 v
  b32 $((n + 11))
  B+='\x78\x01\x01'
  b16 "$n"
  b16 $((n ^ 0xFFFF))
  for v in "$@"; do
    a=$(((a + v) % 65521))
    b=$(((b + a) % 65521))
    b8 "$v"
  done
  b32be $(((b << 16) | a))
}

# wrap_stored FILE SOURCE: SOURCE (below 64 KiB) wrapped whole in a zlib stream of one stored
# block, as zlib's fastest level begins it (0x78 0x01): a wrapped movie the plug-in does not know.
wrap_stored() {
  local n a=1 b=0 v values
  values=$(od -An -v -tu1 "$2")
  n=$(wc -c <"$2")
  start
  B+='\x78\x01\x01'
  b16 "$n"
  b16 $((n ^ 0xFFFF))
  for v in $values; do
    a=$(((a + v) % 65521))
    b=$(((b + a) % 65521))
    b8 "$v"
  done
  b32be $(((b << 16) | a))
  finish "$1"
}

# The cells of frame f of a columns x rows movie into V: glyph codes, then attributes, in
# column-major order. Glyphs walk through all 256 codes, attributes through every colour and
# the bright bit.
frame_values() {
  local f=$1 cells=$(($2 * $3)) i
  for ((i = 0; i < cells; i++)); do V+=" $(((i * 7 + f * 31) % 256))"; done
  for ((i = 0; i < cells; i++)); do V+=" $(((i * 13 + f * 5) % 128))"; done
}

# cmv FILE VERSION COLUMNS ROWS DELAY FRAMES_PER_CHUNK CHUNKS [SOUNDS]
cmv() {
  local file=$1 version=$2 columns=$3 rows=$4 delay=$5 per_chunk=$6 chunks=$7 sounds=${8:-0}
  local c f i name
  start
  b32 "$version"; b32 "$columns"; b32 "$rows"; b32 "$delay"
  if [ "$version" = 10001 ]; then
    b32 "$sounds"
    for ((i = 0; i < sounds; i++)); do printf -v name 'sound%-45d' "$i"; B+=$name; done
    zeros 12800
  fi
  for ((c = 0; c < chunks; c++)); do
    V=""
    for ((f = c * per_chunk; f < (c + 1) * per_chunk; f++)); do
      frame_values "$f" "$columns" "$rows"
    done
    # shellcheck disable=SC2086
    chunk_stored $V
  done
  finish "$file"
}

# ccmv FILE FRAMES COLUMNS ROWS: four bytes a cell (glyph, foreground, background, bright),
# with colour bytes above 7 now and then, which spill into the neighbouring attribute bits.
ccmv() {
  local file=$1 frames=$2 columns=$3 rows=$4 f i
  start
  b32 "$frames"; b32 "$columns"; b32 "$rows"
  for ((f = 0; f < frames; f++)); do
    for ((i = 0; i < columns * rows; i++)); do
      b8 $(((i * 11 + f) % 256)); b8 $(((i + f) % 10)); b8 $(((i / 3 + f) % 9))
      b8 $(((i % 5 == 0) * 200))
    done
  done
  finish "$file"
}

# bmp FILE WIDTH HEIGHT: a 24-bit picture, magenta except a small shape in each 4x4 block.
bmp() {
  local file=$1 w=$2 h=$3 x y pad=$(((4 - ($2 * 3) % 4) % 4))
  local size=$(((w * 3 + pad) * h))
  start
  B+='BM'; b32 $((54 + size)); b32 0; b32 54
  b32 40; b32 "$w"; b32 "$h"; b16 1; b16 24; b32 0; b32 "$size"; b32 2835; b32 2835; b32 0; b32 0
  for ((y = 0; y < h; y++)); do
    for ((x = 0; x < w; x++)); do
      if (((x % 4 + y % 4 + x / 4 * 3 + y / 4) % 3 == 0)); then
        b8 $((x * 4)); b8 255; b8 $((y * 4))
      else
        B+='\xff\x00\xff'
      fi
    done
    zeros "$pad"
  done
  finish "$file"
}

# colors.txt with 48 tags and Windows line ends; colours of our own choosing.
colors() {
  local names=(INK NAVY LEAF TEAL WINE PLUM OCHRE ASH SOOT SKY LIME AQUA ROSE MAUVE SUN SNOW)
  local k text="Sixteen colours for the Windows comparison, red, green and blue each.\r\n"
  for ((k = 0; k < 16; k++)); do
    text+="[${names[k]}_R:$(((k * 37 + 20) % 256))][${names[k]}_G:$(((k * 91 + 3) % 256))]"
    text+="[${names[k]}_B:$(((k * 53 + 140) % 256))]\r\n"
  done
  printf '%b' "$text" >"$1"
}

# raw FILE WORD...: a file of little-endian words, then the literal \xHH text in RAW_TAIL.
raw() {
  local file=$1 w
  shift
  start
  for w in "$@"; do b32 "$w"; done
  B+=${RAW_TAIL:-}
  finish "$file"
}

game=$out/game
printf 'A game folder made for tests.\n[WINDOWED:YES]\n[FULLFONT:tiles.bmp]\n[FONT:none.bmp]\n' \
  >"$game/data/init/init.txt"
colors "$game/data/init/colors.txt"
bmp "$game/data/art/tiles.bmp" 64 64

ccmv "$out/movies/cells.ccmv" 3 6 4
cmv "$out/movies/v10000.cmv" 10000 7 3 2 2 2
cmv "$out/movies/v10001.cmv" 10001 5 4 0 1 3 3
cmv "$out/movies/v10005.cmv" 10005 4 5 10 3 1
cmv "$out/movies/v10005.ccmv" 10005 4 5 10 3 1
# Long enough for a video through ffmpeg programs in segments (ffmpeg-program.sh).
cmv "$out/movies/long.cmv" 10000 2 2 10 100 10

bad=$out/bad
RAW_TAIL='\x01\x02\x03\x04\x05\x06\x07\x08' raw "$bad/wrapped.cmv" 0x01029c78
wrap_stored "$bad/wrapped-fastest.ccmv" "$out/movies/cells.ccmv"
printf '\x01\x00\x00' >"$bad/short.ccmv"
raw "$bad/no-columns.ccmv" 1 0 3
RAW_TAIL='\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01' \
  raw "$bad/cut.ccmv" 2 2 2
raw "$bad/huge.ccmv" 0x7fffffff 1000 1000
raw "$bad/header.cmv" 10000 2 2
raw "$bad/sounds.cmv" 10001 2 2 1 2
RAW_TAIL='\x78\x01' raw "$bad/chunk-past-end.cmv" 10000 2 2 1 500
RAW_TAIL='\x01\x02\x03\x04\x05\x06' raw "$bad/not-zlib.cmv" 10005 2 2 1 6
start; b32 10000; b32 2; b32 2; b32 1; chunk_stored 1 2 3; finish "$bad/part-frame.cmv"
head -c 30 "$out/movies/v10000.cmv" >"$bad/truncated.cmv"
printf 'not a movie\n' >"$bad/movie.avi"
bmp "$bad/small.bmp" 8 8
printf '[A:1][B:2]\n' >"$bad/colors-few.txt"
mkdir -p "$bad/no-init/data/init"
# Game folders whose font the host cannot load: its error reaches the plug-in, which raises it
# again as its own.
mkdir -p "$bad/missing-font/data/init" "$bad/no-font-tag/data/init" "$bad/no-font-tag/data/art"
printf '[FULLFONT:absent.bmp]\n' >"$bad/missing-font/data/init/init.txt"
printf '[FONT:tiles.bmp]\n' >"$bad/no-font-tag/data/init/init.txt"
