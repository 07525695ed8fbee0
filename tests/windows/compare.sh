#!/usr/bin/env bash
# compare.sh LINUX_COMMAND WINDOWS_COMMAND [CASES]
# Runs every case of CASES (default: cases.txt beside this script) with the Linux build of the
# glyphreel command and with the Windows build under Wine, in a fixture folder made afresh, and
# requires the same standard output, standard error and exit status from both, byte for byte.
#   GLYPHREEL_DFDATA  the game folder for the cases that name @DF@ (skipped when absent)
#   GLYPHREEL_EXAMPLES  the bundled examples folder for @EX@ (default: examples/ of this tree)
#   WORK  where fixtures and outputs go (default: a new temporary folder)
# WINEPREFIX and the other Wine settings come from the caller (.ci/windows.sh sets them). A run
# that Wine itself breaks off is made once more (tests/windows/wine-run.sh); twice is a failure.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=wine-run.sh
source "$here/wine-run.sh"
linux_cmd=$(realpath "${1:?usage: compare.sh LINUX_COMMAND WINDOWS_COMMAND [CASES]}")
windows_cmd=$(realpath "${2:?usage: compare.sh LINUX_COMMAND WINDOWS_COMMAND [CASES]}")
cases=${3:-$here/cases.txt}
dfdata=${GLYPHREEL_DFDATA:-$here/../../../shared/dfdata}
examples=${GLYPHREEL_EXAMPLES:-$here/../../examples}
work=${WORK:-$(mktemp -d)}
[ -d "$dfdata" ] && dfdata=$(cd "$dfdata" && pwd)
[ -d "$examples" ] && examples=$(cd "$examples" && pwd)

rm -rf "$work/fixtures" "$work/out"
mkdir -p "$work/out"
bash "$here/make-fixtures.sh" "$work/fixtures"
fixtures=$work/fixtures

passed=0 failed=0 skipped=0
# run SIDE INDEX ARG...: one call in the fixture folder; its three results under out/.
run() {
  local side=$1 index=$2 rc=0
  shift 2
  local base=$work/out/$index.$side
  rm -f "$fixtures/unwrapped.cmv" "$fixtures/repaired.cmv"
  if [ "$side" = linux ]; then
    (cd "$fixtures" && "$linux_cmd" "$@" >"$base.out" 2>"$base.err" </dev/null) || rc=$?
  else
    pushd "$fixtures" >/dev/null
    wine_run "$base.out" "$base.err" "$windows_cmd" "$@" || rc=$?
    popd >/dev/null
  fi
  echo "$rc" >"$base.rc"
  # Messages are text: the Windows C runtime writes their line ends as CR LF. And where the host
  # quotes an absolute path, it is in the system's own spelling: Wine's Z:\tmp\x is /tmp/x.
  if [ "$side" = windows ]; then
    sed -i -E -e 's/\r$//' -e ':a' -e 's#(Z:[^"'"'"']*)\\#\1/#' -e 'ta' -e 's#Z:/#/#g' "$base.err"
  fi
  return 0
}

show_difference() {
  local index=$1 kind
  for kind in rc err out; do
    if ! cmp -s "$work/out/$index.linux.$kind" "$work/out/$index.windows.$kind"; then
      echo "    $kind differs (Linux, then Windows):"
      if [ "$kind" = out ] && grep -qP '[^\x09\x0a\x0d\x20-\x7e]' "$work/out/$index.linux.$kind"; then
        cmp "$work/out/$index.linux.$kind" "$work/out/$index.windows.$kind" | sed 's/^/      /' || true
      else
        diff <(od -c "$work/out/$index.linux.$kind" | head -20) \
          <(od -c "$work/out/$index.windows.$kind" | head -20) | sed 's/^/      /' || true
      fi
    fi
  done
}

trim() {
  local text=$1
  text=${text#"${text%%[![:space:]]*}"}
  printf '%s' "${text%"${text##*[![:space:]]}"}"
}

index=0
while IFS='|' read -r expect name arguments; do
  expect=$(trim "$expect")
  case "$expect" in '' | '#'*) continue ;; esac
  name=$(trim "$name")
  index=$((index + 1))
  if [[ "$arguments" == *@DF@* && ! -d "$dfdata" ]]; then
    echo "SKIP  $name (no game folder at $dfdata)"; skipped=$((skipped + 1)); continue
  fi
  if [[ "$arguments" == *@EX@* && ! -d "$examples" ]]; then
    echo "SKIP  $name (no examples at $examples)"; skipped=$((skipped + 1)); continue
  fi
  args=()
  read -r -a words <<<"$arguments"
  for word in "${words[@]}"; do
    word=${word//@DF@/$dfdata}
    args+=("${word//@EX@/$examples}")
  done
  run linux "$index" "${args[@]}"
  run windows "$index" "${args[@]}"
  rc=$(cat "$work/out/$index.linux.rc")
  problem=""
  if [ -n "$wine_error" ]; then
    problem="Wine itself failed on both runs: $wine_error"
  elif ! cmp -s "$work/out/$index.linux.rc" "$work/out/$index.windows.rc" ||
    ! cmp -s "$work/out/$index.linux.err" "$work/out/$index.windows.err" ||
    ! cmp -s "$work/out/$index.linux.out" "$work/out/$index.windows.out"; then
    problem="the builds differ"
  elif [ "$expect" = ok ] && { [ "$rc" != 0 ] || [ ! -s "$work/out/$index.linux.out" ]; }; then
    problem="expected success with output, got exit status $rc"
  elif [ "$expect" = refused ] && { [ "$rc" = 0 ] || [ ! -s "$work/out/$index.linux.err" ]; }; then
    problem="expected a refusal with a message, got exit status $rc"
  fi
  if [ -z "$problem" ]; then
    echo "PASS  $name"; passed=$((passed + 1))
  else
    echo "FAIL  $name: $problem"; failed=$((failed + 1))
    echo "    glyphreel ${args[*]}"
    sed 's/^/    Linux stderr: /' "$work/out/$index.linux.err" | head -5
    show_difference "$index"
  fi
done <"$cases"

echo "Outputs of every case: $work/out"
echo "windows-compare: $passed passed, $failed failed, $skipped skipped," \
  "$wine_reruns run again after an error of Wine's own"
[ "$failed" = 0 ]
