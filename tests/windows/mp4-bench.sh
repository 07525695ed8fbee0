#!/usr/bin/env bash
# mp4-bench.sh GENERATOR LINUX_COMMAND WINDOWS_COMMAND: the time the Windows command under Wine
# takes to encode a recording to MP4 inside itself, against the Linux build's, with the same
# --threads. Half a minute of play (80 x 25 cells, 3000 frames at 100 fps, written by GENERATOR,
# the benchmarks' glyphreel_long_recording), rendered by the two builds in turn, ROUNDS times
# (default 5; GLYPHREEL_BENCH_ROUNDS); prints each round's times, then
#   ratio win-mp4/linux-mp4 MEDIAN (LOWEST-HIGHEST, N rounds)
# of the rounds' Windows/Linux ratios. Alternating rounds share whatever else the machine does.
# A measurement, not a test: it fails only when a render fails. WINEPREFIX and the other Wine
# settings come from the caller; WORK (default: a new temporary folder) keeps the movie.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=wine-run.sh
source "$here/wine-run.sh"
usage="usage: mp4-bench.sh GENERATOR LINUX_COMMAND WINDOWS_COMMAND"
generator=${1:?$usage} linux_cmd=${2:?$usage} windows_cmd=${3:?$usage}
rounds=${GLYPHREEL_BENCH_ROUNDS:-5}
threads=${GLYPHREEL_JOBS:-4}
work=${WORK:-$(mktemp -d)}
examples=$(cd "$here/../../examples" && pwd)
mkdir -p "$work"
movie=$work/half-minute.cmv
[ -f "$movie" ] || "$generator" "$movie" 3000
render=(render "$movie" --tileset "$examples/fixed-8x13-cp437.png"
  --colors "$examples/glyphreel-colors.txt" --threads "$threads" -q -y)

seconds() { date +%s.%N; }
# minus A B, over A B: awk's arithmetic, no bc needed.
minus() { awk -v a="$1" -v b="$2" 'BEGIN { print a - b }'; }
over() { awk -v a="$1" -v b="$2" 'BEGIN { print a / b }'; }
ratios=()
printf '%-6s %10s %10s %8s\n' round linux-s windows-s ratio
for round in $(seq "$rounds"); do
  start=$(seconds)
  "$linux_cmd" "${render[@]}" -o "$work/linux.mp4" </dev/null
  linux=$(minus "$(seconds)" "$start")
  start=$(seconds)
  if ! wine_run "$work/windows.out" "$work/windows.err" "$windows_cmd" "${render[@]}" \
    -o "$work/windows.mp4"; then
    echo "mp4-bench: the Windows command failed: $(tr -d '\r' <"$work/windows.err" | tail -n 1)" >&2
    exit 1
  fi
  windows=$(minus "$(seconds)" "$start")
  ratio=$(over "$windows" "$linux")
  ratios+=("$ratio")
  printf '%-6s %10.2f %10.2f %8.3f\n' "$round" "$linux" "$windows" "$ratio"
done
printf '%s\n' "${ratios[@]}" | sort -g | awk -v n="$rounds" '
  { r[NR] = $1 }
  END { median = (n % 2) ? r[(n + 1) / 2] : (r[n / 2] + r[n / 2 + 1]) / 2
        printf "ratio win-mp4/linux-mp4 %.3f (%.3f-%.3f, %d rounds)\n", median, r[1], r[n], n }'
