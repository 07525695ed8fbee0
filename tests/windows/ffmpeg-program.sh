#!/usr/bin/env bash
# ffmpeg-program.sh LINUX_COMMAND WINDOWS_COMMAND: videos through an ffmpeg program, the Windows
# build's only way to make them, with a stand-in ffmpeg of our own (ffmpeg_standin.cpp, built
# here with MinGW-w64 for Windows and with g++ for the Linux reference; a Linux ffmpeg started by
# the Windows build under Wine would not get its pipe). Both builds of the glyphreel command:
#   - render a 1000-picture movie at --fps 30 on 8 threads, so in 4 segments whose joins each
#     fall inside a run of repeated ticks: the same joined output from both, 1000 pictures, each
#     the movie's frame at its start (by --framemd5) and lasting its 3 ticks;
#   - fail alike, with the failing ffmpeg named and nothing left, when one segment's encoder or
#     the join fails;
#   - render the same movie as a GIF in two runs of ffmpeg, the second reading its start times
#     from a filter script: the same output from both, every picture at its time, the last one's
#     final delay its length;
# and the Windows build, interrupted by Ctrl+C while its encoders work, leaves no file and no
# program behind. WINEPREFIX and the other Wine settings come from the caller (.ci/windows.sh);
# WORK (default: a new temporary folder) is where everything goes.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/../.." && pwd)
linux_cmd=$(realpath "${1:?usage: ffmpeg-program.sh LINUX_COMMAND WINDOWS_COMMAND}")
windows_cmd=$(realpath "${2:?usage: ffmpeg-program.sh LINUX_COMMAND WINDOWS_COMMAND}")
work=${WORK:-$(mktemp -d)}
rm -rf "$work"
mkdir -p "$work"
bash "$here/make-fixtures.sh" "$work/fixtures"
fixtures=$work/fixtures
mkdir -p "$fixtures/tools" "$fixtures/out"
flags=(-std=c++17 -O2 -Wall -Wextra -Werror -I"$top/cli" "$here/ffmpeg_standin.cpp" "$top/cli/output/md5.cpp")
g++ "${flags[@]}" -o "$fixtures/tools/ffmpeg"
x86_64-w64-mingw32-g++-posix "${flags[@]}" -static -o "$fixtures/tools/ffmpeg.exe"

failed=0
fail() { echo "FAIL  $*"; failed=1; }
# run SIDE NAME ARG...: one render in the fixture folder; its output, errors and status kept
# under $work/NAME.SIDE.*, the out folder emptied again.
run() {
  local side=$1 name=$2 rc=0 video
  shift 2
  local base=$work/$name.$side
  if [ "$side" = linux ]; then
    (cd "$fixtures" && "$linux_cmd" "$@" --ffmpeg tools/ffmpeg 2>"$base.err" </dev/null) || rc=$?
  else
    (cd "$fixtures" && wine "$windows_cmd" "$@" --ffmpeg tools/ffmpeg.exe 2>"$base.err" \
      </dev/null) || rc=$?
    # Text lines end in CR LF there, and Wine spells /tmp/x as Z:\tmp\x.
    sed -i -E -e 's/\r$//' -e ':a' -e 's#(Z:[^ ]*)\\#\1/#' -e 'ta' -e 's#Z:/#/#g' "$base.err"
  fi
  echo "$rc" >"$base.rc"
  for video in "$fixtures"/out/long.mp4 "$fixtures"/out/long.gif; do
    if [ -f "$video" ]; then mv "$video" "$base.video"; fi
  done
  ls -A "$fixtures/out" >"$base.left"
  rm -rf "${fixtures:?}/out"/*
}
same() {
  local name=$1 kind
  for kind in rc err left; do
    cmp -s "$work/$name.linux.$kind" "$work/$name.windows.$kind" || fail "$name: the builds' $kind differ"
  done
  [ -s "$work/$name.linux.left" ] && fail "$name: files left: $(cat "$work/$name.linux.left")"
  return 0
}

(cd "$fixtures" && "$linux_cmd" render movies/long.cmv --dfdir game --framemd5) >"$work/frames.md5"
# expect NAME HEADER PASSED: both builds made the same output NAME, with the first line HEADER,
# in which picture k starts at tick 3k, lasts 3 ticks and is movie frame k.
expect() {
  local video=$work/$1.linux.video
  if ! cmp -s "$video" "$work/$1.windows.video"; then
    fail "$1: the builds' videos differ"
  elif [ "$(head -n 1 "$video")" != "$2" ]; then
    fail "$1: not the video expected: $(head -n 1 "$video")"
  elif ! awk 'NR == FNR { if ($1 == "frame") md5[$2] = $3; next }
            FNR > 1 { k = FNR - 2
                      if ($1 != 3 * k || $2 != 3 || $3 != md5[k]) { print "picture " k ": " $0; bad = 1 }
                      n++ }
            END { if (n != 1000) { print n " pictures"; bad = 1 }; exit bad }' \
    "$work/frames.md5" "$video"; then
    fail "$1: the pictures or their times are wrong"
  else
    echo "PASS  $3"
  fi
}

render=(render movies/long.cmv --dfdir game --fps 30 --threads 8 -o out/long.mp4)
for side in linux windows; do run "$side" segments "${render[@]}"; done
same segments
expect segments "encoded 8x8 at 30/1 by libx264 into mp4, joined from 4 segments" \
  "a render in 4 segments, alike in both builds, every picture at its time"

gif=(render movies/long.cmv --dfdir game --fps 30 --threads 8 -o out/long.gif)
for side in linux windows; do run "$side" gif "${gif[@]}"; done
same gif
expect gif "gif 8x8 at 30/1, final delay 10" \
  "a GIF in two runs, its start times from a filter script, alike in both builds"

for part in part2 .partial; do
  for side in linux windows; do
    GLYPHREEL_STANDIN_FAIL=$part run "$side" "fail$part" "${render[@]}"
  done
  same "fail$part"
  if [ "$(cat "$work/fail$part.linux.rc")" != 1 ] ||
    ! grep -q "No space left on device" "$work/fail$part.linux.err"; then
    fail "fail$part: not the failure expected: $(head -n 1 "$work/fail$part.linux.err")"
  else
    echo "PASS  $(head -n 1 "$work/fail$part.windows.err")"
  fi
done

# Ctrl+C reaches a console program under Wine as SIGINT to the process that runs it: for a 64-bit
# program not wine's own (that one runs start.exe, which waits for it), but the one whose command
# line starts with the program, in the fixture folder.
(cd "$fixtures" && GLYPHREEL_STANDIN_DELAY_MS=40 exec wine "$windows_cmd" "${render[@]}" \
  --ffmpeg tools/ffmpeg.exe 2>"$work/interrupted.err" </dev/null) &
pid=$!
for _ in $(seq 300); do
  [ -n "$(ls -A "$fixtures/out")" ] && break
  sleep 0.1
done
sleep 1
# in_fixtures PATTERN: the processes whose command line matches and which run in the fixtures
# (read from /proc: a fresh machine need not have pgrep).
in_fixtures() {
  local entry line
  for entry in /proc/[0-9]*; do
    [ "$(readlink "$entry/cwd" 2>/dev/null)" = "$fixtures" ] || continue
    line=$(tr '\0' ' ' <"$entry/cmdline" 2>/dev/null) || continue
    [[ "$line" =~ $1 ]] && echo "${entry#/proc/}"
  done
  return 0
}
for running in $(in_fixtures "^[^ ]*glyphreel\.exe ${render[*]}"); do kill -INT "$running"; done
rc=0
wait "$pid" || rc=$?
sleep 0.5
left=$(ls -A "$fixtures/out")
if [ "$rc" != 130 ] || [ -n "$left" ] || [ -n "$(in_fixtures '^tools/ffmpeg')" ] ||
  ! grep -q "glyphreel: interrupted" "$work/interrupted.err"; then
  fail "interrupted: exit status $rc, files left '$left', $(tr -d '\r' <"$work/interrupted.err" | tail -n 1)"
else
  echo "PASS  interrupted while 4 encoders work: exit status 130, nothing left"
fi
exit $failed
