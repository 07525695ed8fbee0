#!/usr/bin/env bash
# hour-recording.sh GENERATOR LINUX_COMMAND WINDOWS_COMMAND: an hour of play (80 x 25 cells,
# 360,000 frames at 100 fps in chunks of 200, written by GENERATOR, the benchmarks'
# glyphreel_long_recording) opened by both builds of the glyphreel command, whose first, middle
# and last frames must come out alike; prints the time and the peak memory of each run. A 32-bit
# host could never hold this movie decoded (1.44 GB of frame store); the clip keeps it compressed.
# WINEPREFIX and the other Wine settings come from the caller; WORK (default: a new temporary
# folder) keeps the movie between runs. A run that Wine itself breaks off is made once more
# (tests/windows/wine-run.sh); twice is a failure.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=wine-run.sh
source "$here/wine-run.sh"
generator=${1:?usage: hour-recording.sh GENERATOR LINUX_COMMAND WINDOWS_COMMAND}
linux_cmd=${2:?usage: hour-recording.sh GENERATOR LINUX_COMMAND WINDOWS_COMMAND}
windows_cmd=${3:?usage: hour-recording.sh GENERATOR LINUX_COMMAND WINDOWS_COMMAND}
work=${WORK:-$(mktemp -d)}
examples=$(cd "$here/../../examples" && pwd)
mkdir -p "$work"
movie=$work/hour.cmv
[ -f "$movie" ] || "$generator" "$movie" 360000
look=(--tileset "$examples/fixed-8x13-cp437.png" --colors "$examples/glyphreel-colors.txt")

failed=0
for frame in 0 180000 359999; do
  linux=$(/usr/bin/time -f "%e s, %M KiB" -o "$work/linux.time" \
    "$linux_cmd" render "$movie" "${look[@]}" --frames "$frame" --framemd5 | tail -n 1)
  wine_prefix=(/usr/bin/time -f "%e s, %M KiB" -o "$work/windows.time")
  wine_run "$work/windows.out" "$work/windows.err" "$windows_cmd" render "$movie" "${look[@]}" \
    --frames "$frame" --framemd5 || true
  windows=$(tr -d '\r' <"$work/windows.out" | tail -n 1)
  if [ -n "$wine_error" ]; then
    echo "  Wine itself failed on both runs: $wine_error"
    failed=1
  fi
  echo "frame $frame: Linux $(cat "$work/linux.time"), Windows under Wine $(cat "$work/windows.time")"
  if [ "$linux" != "$windows" ] || [ "${linux%% *}" != frame ]; then
    echo "  differ: Linux '$linux', Windows '$windows'"
    sed 's/^/  Windows stderr: /' "$work/windows.err" | head -5
    failed=1
  fi
done
exit $failed
