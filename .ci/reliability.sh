#!/usr/bin/env bash
# reliability.sh: the plug-in runs inside someone else's editing session, so no input may crash
# it, make it read astray or leak. Stages, each of which fails the run on any report:
#   asan  the whole test suite under AddressSanitizer + UndefinedBehaviorSanitizer, leaks on
#   tsan  the tests that run threads, under ThreadSanitizer
#   fuzz  every libFuzzer target for a bounded time (GLYPHREEL_FUZZ_SECONDS, 60 by default)
#   load  the 100,000-request load test of an ordinary Release build through each face of the
#         plug-in, with its figures (the main stage's build/release when it is there, else a
#         build of its own, build-rel-load)
# GLYPHREEL_RELIABILITY_SKIP="tsan fuzz" leaves stages out. As root on Debian it installs what it
# needs; it reads no standard input.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
jobs=${GLYPHREEL_JOBS:-$(nproc)}  # GLYPHREEL_JOBS: fewer on a shared machine
fuzz_seconds=${GLYPHREEL_FUZZ_SECONDS:-60}
skip=" ${GLYPHREEL_RELIABILITY_SKIP:-} "
wanted() { [[ "$skip" != *" $1 "* ]]; }
stage() { echo; echo "=== reliability: $* ($(date +%T))"; }
started=$(date +%s)

bash .ci/install-deps.sh build fuzz </dev/null

# Any report stops the process with a failure; the test discovery at build time runs the test
# programs too, so these hold for the builds as well.
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=0:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

# Test names that run threads: the clip's, the host's frame pool's, the command's render-ahead
# pipeline and frame digests at any thread count, and our load test.
thread_tests='Concurren|Thread|OrderedPipeline'

configure() {  # configure DIR [cmake options...]
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLYPHREEL_BUILD_BENCH=OFF "$@" >/dev/null
}

if wanted asan; then
  stage "AddressSanitizer + UndefinedBehaviorSanitizer, the whole suite"
  configure build-rel-asan -DGLYPHREEL_SANITIZE=address,undefined
  cmake --build build-rel-asan -j "$jobs"
  ctest --test-dir build-rel-asan -j "$jobs" --output-on-failure
fi

if wanted tsan; then
  stage "ThreadSanitizer, the tests that run threads ($thread_tests)"
  configure build-rel-tsan -DGLYPHREEL_SANITIZE=thread
  cmake --build build-rel-tsan -j "$jobs"
  ctest --test-dir build-rel-tsan -j "$jobs" --output-on-failure -R "$thread_tests"
fi

if wanted fuzz; then
  stage "libFuzzer, ${fuzz_seconds} s a target"
  CC=clang CXX=clang++ configure build-fuzz -DGLYPHREEL_BUILD_FUZZ=ON \
    -DGLYPHREEL_SANITIZE=address,undefined
  targets=$(sed -n 's/^ *glyphreel_add_\(face_\)\{0,1\}fuzzer(\([a-z][a-z_]*\).*/\2/p' \
    fuzz/CMakeLists.txt)
  cmake --build build-fuzz -j "$jobs" --target make_seeds $(printf '%s_fuzzer ' $targets)
  bash fuzz/run-fuzzers.sh build-fuzz "$fuzz_seconds" $targets
fi

if wanted load; then
  stage "Load: 100,000 frame requests from 8 threads on a game movie, through each face"
  load_build=build/release
  if [ ! -x $load_build/tests/reliability/reliability_test ] ||
    [ ! -x $load_build/tests/reliability/reliability_c_test ]; then
    load_build=build-rel-load
    configure $load_build -DCMAKE_BUILD_TYPE=Release
    cmake --build $load_build -j "$jobs" --target reliability_test reliability_c_test
  fi
  $load_build/tests/reliability/reliability_test --gtest_filter='ConcurrentLoad.*'
  $load_build/tests/reliability/reliability_c_test --gtest_filter='ConcurrentLoad.*'
fi

stage "passed in $(($(date +%s) - started)) s on $jobs cores"
