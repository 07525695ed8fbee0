#!/usr/bin/env bash
# builtin-videos.sh LINUX_COMMAND WINDOWS_COMMAND BYTE_EXACT: videos made inside the Windows
# command, with no ffmpeg program anywhere, against the Linux build's, every file named in several
# scripts (accents, Cyrillic, CJK, emoji), folders too. For the game's three movies and the bundled
# example, as MP4, MKV, WebM and GIF, each build renders into a folder it makes: both videos decode
# to the same pictures at the same times, with the same duration; where BYTE_EXACT is 1 (the
# 64-bit build, whose libraries compute as the Linux ones do) the MP4 and the GIF are the same
# bytes; where it is 0, H.264 pictures need only be within 40 dB PSNR of the Linux ones (their
# times still equal). Then PNG frames, a folder of movies rendered in one batch, and a movie's
# frame digests, all by such names, alike in both builds. Ffmpeg and ffprobe (Linux) only read
# the results.
# WINEPREFIX and the other Wine settings come from the caller (.ci/windows.sh).
#   GLYPHREEL_DFDATA  the game folder (default ../shared/dfdata); GLYPHREEL_EXAMPLES the examples
#   WORK  where everything goes (default: a new temporary folder)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=wine-run.sh
source "$here/wine-run.sh"
usage="usage: builtin-videos.sh LINUX_COMMAND WINDOWS_COMMAND BYTE_EXACT"
linux_cmd=$(realpath "${1:?$usage}")
windows_cmd=$(realpath "${2:?$usage}")
byte_exact=${3:?$usage}
dfdata=$(cd "${GLYPHREEL_DFDATA:-$here/../../../shared/dfdata}" && pwd)
examples=$(cd "${GLYPHREEL_EXAMPLES:-$here/../../examples}" && pwd)
work=${WORK:-$(mktemp -d)}
rm -rf "$work"
mkdir -p "$work"
for tool in ffmpeg ffprobe; do
  command -v "$tool" >/dev/null || { echo "builtin-videos.sh: needs $tool (bash .ci/install-deps.sh video)" >&2; exit 1; }
done

# The inputs, by names in several scripts: links to the game folder and copies of the movies.
root="$work/dé jà vu"
game="$root/Игра 游戏"
mkdir -p "$root/крепость" "$root/要塞" "$root/🎬 films" "$root/примеры"
ln -s "$dfdata" "$game"
cp "$dfdata/data/initial_movies/bay12games.cmv" "$root/крепость/бухта é.cmv"
cp "$dfdata/data/initial_movies/dwarf_fortress.cmv" "$root/要塞/矮人 要塞.cmv"
cp "$dfdata/data/initial_movies/toadyone.cmv" "$root/🎬 films/toady 😀.cmv"
cp "$examples/example.cmv" "$root/примеры/例 ñ.cmv"
cp "$examples/fixed-8x13-cp437.png" "$root/примеры/плитка 字.png"
cp "$examples/glyphreel-colors.txt" "$root/примеры/цвета ✓.txt"
# NAME|MOVIE|OPTIONS: the movies and how each is drawn, relative to $root.
game_options=(--dfdir "Игра 游戏")
example_options=(--tileset "примеры/плитка 字.png" --colors "примеры/цвета ✓.txt")

failed=0
fail() { echo "FAIL  $*"; failed=1; }
# run SIDE LOG ARG...: one call of a build in $root; its messages in LOG, its status returned.
run() {
  local side=$1 log=$2 rc=0
  shift 2
  if [ "$side" = linux ]; then
    (cd "$root" && "$linux_cmd" "$@" >"$log" 2>&1 </dev/null) || rc=$?
  else
    pushd "$root" >/dev/null
    wine_run "$log" "$log.err" "$windows_cmd" "$@" || rc=$?
    popd >/dev/null
    cat "$log.err" >>"$log"
    sed -i -e 's/\r$//' "$log"
  fi
  return "$rc"
}
# pictures VIDEO: every decoded picture's time, length and digest, and the duration.
pictures() {
  ffmpeg -v error -i "$1" -map 0:v -f framemd5 - | grep -v '^#'
  ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"
}
# times PICTURES: the same without the digests.
times() { awk -F, 'NF > 4 { print $1, $2, $3, $4; next } { print }' "$1"; }
# worst_psnr A B: the lowest PSNR of any picture of video B against the same picture of A.
worst_psnr() {
  ffmpeg -v info -i "$1" -i "$2" -lavfi psnr -f null - 2>&1 | sed -n 's/.*PSNR.* min:\([0-9.inf]*\).*/\1/p'
}

for movie in "крепость/бухта é.cmv" "要塞/矮人 要塞.cmv" "🎬 films/toady 😀.cmv" "примеры/例 ñ.cmv"; do
  options=("${game_options[@]}")
  [[ "$movie" == примеры/* ]] && options=("${example_options[@]}")
  stem=$(basename "$movie" .cmv)
  for kind in mp4 mkv webm gif; do
    made=()
    for side in linux windows; do
      output="выход 出力 🎥 $side/$kind/$stem.$kind"
      if ! run "$side" "$work/log" render "$movie" "${options[@]}" -o "$output"; then
        fail "$side, $movie to $kind: $(tail -n 1 "$work/log")"
        continue
      fi
      if [ ! -s "$root/$output" ]; then
        fail "$side, $movie to $kind: said '$(tail -n 1 "$work/log")' but made no '$output'"
        continue
      fi
      made+=("$root/$output")
    done
    [ ${#made[@]} = 2 ] || continue
    pictures "${made[0]}" >"$work/linux.pictures"
    pictures "${made[1]}" >"$work/windows.pictures"
    # The 32-bit x264 decides in the x87 maths library's last bits: its H.264 pictures may differ
    # unseen from the 64-bit ones, but never their times.
    approximate=0
    [ "$byte_exact" = 0 ] && [[ "$kind" == mp4 || "$kind" == mkv ]] && approximate=1
    if [ ! -s "$work/linux.pictures" ]; then
      fail "$movie to $kind: the video holds no pictures"
    elif [ $approximate = 1 ] && ! cmp -s <(times "$work/linux.pictures") <(times "$work/windows.pictures"); then
      fail "$movie to $kind: the builds' videos have other pictures or times"
    elif [ $approximate = 1 ] && ! awk -v p="$(worst_psnr "${made[0]}" "${made[1]}")" \
      'BEGIN { exit !(p == "inf" || p + 0 >= 40) }'; then
      fail "$movie to $kind: the builds' pictures differ visibly (PSNR $(worst_psnr "${made[0]}" "${made[1]}") dB)"
    elif [ $approximate = 1 ]; then
      echo "PASS  $movie to $kind: the same times and duration, every picture within 40 dB PSNR"
    elif ! cmp -s "$work/linux.pictures" "$work/windows.pictures"; then
      fail "$movie to $kind: the builds' videos decode to other pictures or times"
    elif [ "$byte_exact" = 1 ] && [[ "$kind" == mp4 || "$kind" == gif ]] &&
      ! cmp -s "${made[0]}" "${made[1]}"; then
      fail "$movie to $kind: the builds' files differ"
    else
      echo "PASS  $movie to $kind: the same pictures and duration$(
        [ "$byte_exact" = 1 ] && [[ "$kind" == mp4 || "$kind" == gif ]] && echo ", the same bytes")"
    fi
  done
done

# The other outputs by such names: PNG frames, a batch into {name} and the frame digests.
for side in linux windows; do
  run "$side" "$work/$side.png.log" render "🎬 films/toady 😀.cmv" "${game_options[@]}" \
    --frames 0-9 -o "кадры $side/😀 %03d.png" || fail "$side, PNG frames: $(tail -n 1 "$work/$side.png.log")"
  run "$side" "$work/$side.batch.log" render "крепость" "要塞" "${game_options[@]}" --frames 0-19 \
    -o "пакет $side/{name}.mp4" || fail "$side, batch: $(tail -n 1 "$work/$side.batch.log")"
  run "$side" "$work/$side.md5" render "примеры/例 ñ.cmv" "${example_options[@]}" --framemd5 ||
    fail "$side, frame digests: $(tail -n 1 "$work/$side.md5")"
done
listing() { (cd "$root/$1" && find . -type f | sort | xargs -d '\n' md5sum); }
if [ "$(listing "кадры linux")" != "$(listing "кадры windows")" ] ||
  [ "$(cd "$root/кадры windows" && ls | wc -l)" != 10 ]; then
  fail "PNG frames: not the same ten files from both builds"
else
  echo "PASS  PNG frames into a folder named in Cyrillic, files with an emoji"
fi
batch_names() { (cd "$root/$1" && ls); }
if [ "$(batch_names "пакет linux")" != "$(batch_names "пакет windows")" ] ||
  [ "$(batch_names "пакет windows" | wc -l)" != 2 ]; then
  fail "batch: the builds made '$(batch_names "пакет linux" | tr '\n' ' ')' and '$(batch_names "пакет windows" | tr '\n' ' ')'"
else
  echo "PASS  a batch of two folders named in Cyrillic and CJK, each video by its movie's name"
fi
if ! cmp -s "$work/linux.md5" "$work/windows.md5"; then
  fail "frame digests: the builds differ"
else
  echo "PASS  frame digests of a movie, tileset and palette named in four scripts"
fi
exit $failed
