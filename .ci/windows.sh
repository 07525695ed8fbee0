#!/usr/bin/env bash
# windows.sh: builds the 32-bit Windows plug-in and command with MinGW-w64, checks what the DLL
# exports and imports, makes the package folder dist/win32/, and runs the Windows build under
# Wine against a Linux build of the same sources (tests/windows/compare.sh): same output, same
# refusals. As root on Debian it installs MinGW-w64 and Wine itself; needs no standard input.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
jobs=$(nproc)
started=$(date +%s)
step() { echo "--- $* ($(($(date +%s) - started)) s)"; }

# MinGW-w64 (g++-mingw-w64-i686 brings the posix-thread compiler that the toolchain file names),
# the static zlib for it, Wine (32-bit, with the i386 architecture added), and what the Linux
# reference build needs.
bash .ci/install-deps.sh build windows

targets="glyphreel_plugin glyphreel"

step "Windows build (build-win32)"
cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DGLYPHREEL_BUILD_TESTS=OFF >/dev/null
# shellcheck disable=SC2086
cmake --build build-win32 -j "$jobs" --target $targets glyphreel_dist

step "Linux reference build (build-winref)"
cmake -S . -B build-winref -DCMAKE_BUILD_TYPE=Release -DGLYPHREEL_BUILD_TESTS=OFF >/dev/null
# shellcheck disable=SC2086
cmake --build build-winref -j "$jobs" --target $targets

step "Exports and imports of the package"
bash tests/windows/check-binaries.sh dist/win32

step "Wine"
export WINEPREFIX=$top/build-win32/wineprefix WINEDEBUG=-all WINEARCH=win32
# No Mono or Gecko installer prompts: nothing here needs .NET or HTML.
export WINEDLLOVERRIDES="mscoree,mshtml="
export DISPLAY=
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot --init </dev/null >/dev/null 2>&1
  wineserver --wait
fi

step "Linux and Windows builds compared"
linux_cmd=$(find build-winref -name glyphreel -type f -perm -u+x | head -n 1)
rm -rf build-win32/compare
WORK=$top/build-win32/compare bash tests/windows/compare.sh "$linux_cmd" dist/win32/glyphreel.exe

# The recording generator is the benchmarks' (the main stage builds it with them).
step "An hour of play in both builds"
generator=build/release/bench/glyphreel_long_recording
if [ -x "$generator" ]; then
  WORK=$top/build-win32/hour bash tests/windows/hour-recording.sh "$generator" "$linux_cmd" \
    dist/win32/glyphreel.exe
else
  echo "skipped: no $generator (built by the main stage when the benchmarks are)"
fi
wineserver -k || true

step "Windows stage done"
