#!/usr/bin/env bash
# run-fuzzers.sh BUILD_DIR SECONDS TARGET...: fuzzes each target (BUILD_DIR/fuzz/TARGET_fuzzer)
# for SECONDS, all at once, starting from the kept corpus fuzz/corpus/TARGET and fresh seeds from
# make_seeds. New inputs go to BUILD_DIR/fuzz-work/TARGET, never into the kept corpus; a crash,
# leak, timeout or out-of-memory goes to BUILD_DIR/fuzz-artifacts and fails the run. Prints each
# target's executions and coverage (libFuzzer's final cov/ft).
#
# A finding becomes a regression input: copy the artifact into fuzz/corpus/TARGET under a name
# that says what it broke. To refresh the kept corpus from a long run, minimise it, keeping it
# small: TARGET_fuzzer -merge=1 -max_len=160 NEW_DIR fuzz/corpus/TARGET BUILD_DIR/fuzz-work/TARGET
set -uo pipefail
build=$1
seconds=$2
shift 2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

rm -rf "$build/fuzz-work" "$build/fuzz-artifacts" "$build/fuzz-seeds"
mkdir -p "$build/fuzz-artifacts"
"$build/fuzz/make_seeds" "$build/fuzz-seeds" || exit 1

# The host keeps the text of every error it raised, so nearly every run of the targets that call
# through it (script, cface, cppface) ends with more blocks allocated than freed, and libFuzzer's leak
# check after such a run (a scan of the whole heap) would take nine tenths of its time. Those
# targets are checked for leaks once, when they exit: a leak still fails the run, and replaying
# the run's new inputs (BUILD_DIR/fuzz-work/TARGET) one at a time names the input.
extra_flags() {
  case "$1" in
    script | cface | cppface) echo "-detect_leaks=0" ;;
  esac
}

pids=()
for target in "$@"; do
  mkdir -p "$build/fuzz-work/$target"
  "$build/fuzz/${target}_fuzzer" -max_total_time="$seconds" -timeout=30 $(extra_flags "$target") \
    -rss_limit_mb=2560 -malloc_limit_mb=1024 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-artifacts/$target-" \
    "$build/fuzz-work/$target" "$here/corpus/$target" "$build/fuzz-seeds/$target" \
    </dev/null >"$build/fuzz-$target.log" 2>&1 &
  pids+=($!)
done

failed=0
i=0
for target in "$@"; do
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz-$target.log")
    coverage=$(grep -E '^#[0-9]+' "$build/fuzz-$target.log" | tail -1 | grep -oE 'cov: [0-9]+ ft: [0-9]+')
    echo "fuzz $target: $runs executions in ${seconds} s, $coverage"
  else
    failed=1
    echo "fuzz $target: FAILED; the end of its log ($build/fuzz-$target.log):"
    grep -vE '^#[0-9]+ ' "$build/fuzz-$target.log" | tail -60
  fi
  i=$((i + 1))
done
if [ $failed = 1 ]; then
  echo "inputs that failed (add each to fuzz/corpus/<target>/ once fixed):"
  ls -l "$build/fuzz-artifacts"
fi
exit $failed
