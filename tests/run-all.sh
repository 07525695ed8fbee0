#!/usr/bin/env bash
# Runs every test of the project from a clean clone, in these stages:
#   main         the unit and end-to-end tests of a Release build (build/release)
#   package      the Debian package installed into a fresh Debian root
#   bench        the benchmarks' headline ratios (built by the main stage)
#   reliability  the sanitizer builds, bounded fuzzing and the load test (.ci/reliability.sh)
#   windows      the Windows builds compared with the Linux one under Wine (.ci/windows.sh)
#   web          the browser face in Chromium and Firefox (web/build.sh, tests/web/), and its
#                benchmark when bench is not left out
# As root on Debian it installs the packages it needs; otherwise it says which to install.
#   GLYPHREEL_SKIP="windows reliability bench" leaves stages out by these names; any other name
#   is refused, so that a misspelt one cannot run a stage meant to be left out.
#   GLYPHREEL_JOBS=N builds with N jobs in every stage (default: every processor).
# The README lists every setting the stages' scripts read.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
export GLYPHREEL_JOBS=${GLYPHREEL_JOBS:-$(nproc)}
jobs=$GLYPHREEL_JOBS
stages=" main package bench reliability windows web "
skip=" ${GLYPHREEL_SKIP:-} "
for name in $skip; do
  if [[ "$stages" != *" $name "* ]]; then
    echo "run-all.sh: GLYPHREEL_SKIP names no stage '$name'; the stages are:$stages" >&2
    exit 2
  fi
done
stage() { echo; echo "=== $* ($(date +%T))"; }
wanted() {
  [[ "$stages" == *" $1 "* ]] || { echo "run-all.sh: '$1' is not in the list of stages" >&2; exit 2; }
  [[ "$skip" != *" $1 "* ]]
}
# need FILE STAGE: a stage that runs must find what it runs, rather than pass without it.
need() {
  [ -e "$1" ] || { echo "run-all.sh: the $2 stage needs $1, which is not there" >&2; exit 1; }
}

groups="build video"
wanted bench && groups="$groups bench"
wanted reliability && groups="$groups fuzz"
wanted windows && groups="$groups windows"
wanted package && groups="$groups package"
wanted web && groups="$groups web"
bash .ci/install-deps.sh $groups

if wanted main; then
  stage "Release build and tests"
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release \
    -DGLYPHREEL_BUILD_BENCH="$(wanted bench && echo ON || echo OFF)" >/dev/null
  cmake --build build/release -j "$jobs"
  ctest --test-dir build/release -j "$jobs" --output-on-failure | tee build/release/ctest-summary.log
fi

if wanted package; then
  stage "Debian package, installed into a fresh Debian root"
  bash tests/packaging/package-stage.sh
fi

if wanted bench; then
  # Built by the main stage (-DGLYPHREEL_BUILD_BENCH=ON) into build/release.
  for b in glyphreel_bench glyphreel_decode_bench glyphreel_face_bench glyphreel_cli_bench \
      glyphreel_find_bench; do
    need build/release/bench/$b bench
  done
  # Each ratio is measured over five rounds (bench/ratio_rounds.h): short ones.
  stage "Renderer benchmark"
  build/release/bench/glyphreel_bench --benchmark_min_time=0.1
  stage "Decoding benchmark"
  build/release/bench/glyphreel_decode_bench --benchmark_min_time=0.1
  stage "Host faces benchmark"
  build/release/bench/glyphreel_face_bench --benchmark_min_time=0.1
  # The command's main job, briefly: a 3000-frame gameplay movie instead of the full 40000 (see
  # docs/glyphreel-command.md for the full run), and none of the large-movie runs.
  stage "Command benchmark"
  build/release/bench/glyphreel_cli_bench --benchmark_filter=Info --gameplay-frames=3000
  # Briefly too: 5000 of the 40000 frames.
  stage "Text search benchmark"
  build/release/bench/glyphreel_find_bench --frames=5000
fi

# The browser face: its build (web/build.sh), then the browser tests in Chromium and Firefox,
# which compare with the command of the Release build.
if wanted web; then
  stage "Browser face in Chromium and Firefox"
  rm -f build/web-skipped.txt
  web_status=0
  bash web/build.sh build/web || web_status=$?
  if [ $web_status = 3 ]; then
    # web/build.sh has said why: the npm registry is out of reach.
    mkdir -p build
    echo "SKIPPED web: the npm registry cannot be reached, so the page was not built nor its" \
      "browser tests run" | tee build/web-skipped.txt
  elif [ $web_status != 0 ]; then
    exit $web_status
  else
    if [ ! -x build/release/tests/web/web_refusal_cases ]; then
      cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
      cmake --build build/release -j "$jobs" --target glyphreel glyphreel_plugin web_refusal_cases
    fi
    node --test tests/web/*.test.mjs
  fi
fi

if wanted bench && wanted web && [ ! -f build/web-skipped.txt ]; then
  stage "Browser face benchmark"
  node bench/web/run.mjs
fi

if wanted reliability; then
  stage "Sanitizers and fuzzing"
  bash .ci/reliability.sh
fi

if wanted windows; then
  stage "Windows build under Wine"
  bash .ci/windows.sh
fi

stage "All stages passed"
if wanted package && [ -f build/package/skipped.txt ]; then cat build/package/skipped.txt; fi
if wanted web && [ -f build/web-skipped.txt ]; then cat build/web-skipped.txt; fi
# The main suite's count, as one plain closing line (none when no main stage has run here).
summary=$(grep -Eo '[0-9]+ tests failed out of [0-9]+' build/release/ctest-summary.log 2>/dev/null |
  tail -n 1 || true)
if [ -n "$summary" ]; then
  failed=${summary%% *}
  total=${summary##* }
  echo "tests: $((total - failed)) passed, $failed failed"
fi
