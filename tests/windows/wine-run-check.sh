#!/usr/bin/env bash
# wine-run-check.sh: wine_run (wine-run.sh) with a stand-in "wine" that breaks off as Wine does
# on a loaded machine: one such error makes the run once more, reported; two are a failure
# (status 125, never the program's answer); the program's own failure or message is never run
# again. Needs no Wine.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
# The stand-in fails with Wine's words as many times as the file "breaks" says, then runs the
# "program": prints its arguments, says "glyphreel: <last argument>" on standard error and exits
# with the status given first.
cat >"$work/bin/wine" <<'STUB'
#!/usr/bin/env bash
breaks=$(cat "$WORKDIR/breaks")
echo $((breaks - 1)) >"$WORKDIR/breaks"
echo run >>"$WORKDIR/runs"
if [ "$breaks" -gt 0 ]; then
  echo "wine client error:0: recvmsg: Connection reset by peer" >&2
  exit 1
fi
shift
echo "$*"
echo "glyphreel: ${*: -1}" >&2
exit "$1"
STUB
printf '#!/bin/sh\nexit 0\n' >"$work/bin/wineserver"
chmod +x "$work/bin/wine" "$work/bin/wineserver"
export PATH=$work/bin:$PATH WORKDIR=$work
# shellcheck source=wine-run.sh
source "$here/wine-run.sh"

failed=0
# check BREAKS STATUS WANT_RC WANT_RUNS
check() {
  echo "$1" >"$work/breaks"
  rm -f "$work/runs"
  local rc=0
  wine_run "$work/out" "$work/err" program.exe "$2" hello 2>"$work/report" || rc=$?
  local runs
  runs=$(wc -l <"$work/runs")
  if [ "$rc" != "$3" ] || [ "$runs" != "$4" ]; then
    echo "FAIL  $1 Wine errors, program status $2: status $rc after $runs runs (want $3, $4)"
    failed=1
  elif [ "$1" = 1 ] && ! grep -q "^WINE .*Wine's own error" "$work/report"; then
    echo "FAIL  a run made again was not reported"
    failed=1
  elif [ "$3" != 125 ] && [ "$(cat "$work/out")" != "$2 hello" ]; then
    echo "FAIL  the program's output was not kept"
    failed=1
  fi
}
check 0 0 0 1      # a plain run
check 0 3 3 1      # the program's own failure: its status, not run again
check 1 0 0 2      # Wine broke off once: run again, the second run's answer
check 1 4 4 2
check 2 0 125 2    # twice: a failure of its own kind
[ "$wine_reruns" = 3 ] || { echo "FAIL  wine_reruns is $wine_reruns, not 3"; failed=1; }
[ "$failed" = 0 ] && echo "wine-run-check: passed"
exit "$failed"
