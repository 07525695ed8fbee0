#!/usr/bin/env bash
# Runs every test of the project from a clean clone: the unit and end-to-end tests of a Release
# build, the benchmarks' headline ratios, the sanitizer builds and bounded fuzzing, and the
# Windows build compared with the Linux one under Wine. As root on Debian it installs the
# packages it needs; otherwise it says which to install.
#   GLYPHREEL_SKIP="windows fuzz bench" skips stages by name (main, bench, reliability, windows,
#   web).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
jobs=$(nproc)
skip=" ${GLYPHREEL_SKIP:-} "
stage() { echo; echo "=== $* ($(date +%T))"; }
wanted() { [[ "$skip" != *" $1 "* ]]; }

groups="build video"
wanted bench && groups="$groups bench"
wanted reliability && groups="$groups fuzz"
wanted windows && groups="$groups windows"
wanted web && groups="$groups web"
bash .ci/install-deps.sh $groups

if wanted main; then
  stage "Release build and tests"
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release \
    -DGLYPHREEL_BUILD_BENCH="$(wanted bench && echo ON || echo OFF)" >/dev/null
  cmake --build build/release -j "$jobs"
  ctest --test-dir build/release -j "$jobs" --output-on-failure | tee build/release/ctest-summary.log
fi

if wanted bench && [ -x build/release/bench/glyphreel_bench ]; then
  stage "Renderer benchmark"
  build/release/bench/glyphreel_bench --benchmark_min_time=0.2
fi

if wanted bench && [ -x build/release/bench/glyphreel_decode_bench ]; then
  stage "Decoding benchmark"
  build/release/bench/glyphreel_decode_bench --benchmark_min_time=0.2
fi

if wanted bench && [ -x build/release/bench/glyphreel_face_bench ]; then
  stage "Host faces benchmark"
  build/release/bench/glyphreel_face_bench --benchmark_min_time=0.2
fi

# The command's main job, briefly: a 3000-frame gameplay movie instead of the full 40000 (see
# docs/glyphreel-command.md for the full run), and none of the large-movie runs.
if wanted bench && [ -x build/release/bench/glyphreel_cli_bench ] && command -v ffmpeg >/dev/null; then
  stage "Command benchmark"
  build/release/bench/glyphreel_cli_bench --benchmark_filter=Info --gameplay-frames=3000
fi

# The browser face: its build (web/build.sh), then the browser tests in Chromium and Firefox,
# which compare with the command of the Release build.
if wanted web && [ -f web/build.sh ]; then
  stage "Browser face in Chromium and Firefox"
  bash web/build.sh build/web
  if [ ! -x build/release/tests/web/web_refusal_cases ]; then
    cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build/release -j "$jobs" --target glyphreel glyphreel_plugin web_refusal_cases
  fi
  node --test tests/web/*.test.mjs
fi

if wanted bench && wanted web && [ -f bench/web/run.mjs ]; then
  stage "Browser face benchmark"
  node bench/web/run.mjs
fi

if wanted reliability && [ -f .ci/reliability.sh ]; then
  stage "Sanitizers and fuzzing"
  bash .ci/reliability.sh
fi

if wanted windows && [ -f .ci/windows.sh ]; then
  stage "Windows build under Wine"
  bash .ci/windows.sh
fi

stage "All stages passed"
# The main suite's count, as one plain closing line.
summary=$(grep -Eo '[0-9]+ tests failed out of [0-9]+' build/release/ctest-summary.log 2>/dev/null | tail -n 1)
if [ -n "$summary" ]; then
  failed=${summary%% *}
  total=${summary##* }
  echo "tests: $((total - failed)) passed, $failed failed"
fi
