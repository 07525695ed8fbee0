#!/usr/bin/env bash
# windows.sh: builds every Windows module with MinGW-w64 and lays out the packages under dist/
# (see cmake/windows/README.txt):
#   build-win32      32-bit, for MSVC-built hosts: the C entry  -> dist/glyphreel-windows/x86/
#   build-win64      64-bit, for MSVC-built hosts and VapourSynth: the C and the VapourSynth
#                    entries -> dist/glyphreel-windows/x64/
#   build-win32-gcc  32-bit, for GCC-built hosts: the 2.5 entry -> dist/glyphreel-windows-gcc-hosts/
# then checks what every DLL and program exports and imports, and runs each package's glyphreel
# command under Wine against a Linux build of the same sources (tests/windows/compare.sh): same
# output, same refusals; videos made by the command itself, with no ffmpeg program, for the game's
# movies and the bundled example, by file and folder names in several scripts
# (tests/windows/builtin-videos.sh); videos in segments through a stand-in ffmpeg program given by
# --ffmpeg, a failing one and an interrupted render (tests/windows/ffmpeg-program.sh); and the
# VapourSynth face of the 64-bit DLL in a stand-in core against the Linux module's
# (tests/windows/vs-compare.sh). The FFmpeg, x264 and libvpx the commands link are built once
# (cmake/windows/build-ffmpeg.sh, cached outside the tree). As root on Debian it installs
# MinGW-w64, Wine and the rest itself; needs no standard input.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
jobs=${GLYPHREEL_JOBS:-$(nproc)}  # GLYPHREEL_JOBS: fewer on a shared machine
started=$(date +%s)
step() { echo "--- $* ($(($(date +%s) - started)) s)"; }

# MinGW-w64 for both architectures (the posix-thread compilers the toolchain files name), the
# static zlib for it, Wine (32- and 64-bit, with the i386 architecture added), and what the Linux
# reference build needs.
bash .ci/install-deps.sh build windows video

# The static FFmpeg, x264 and libvpx the Windows command encodes with, for each architecture:
# built from Debian's source packages once, then taken from the user's cache.
step "FFmpeg, x264 and libvpx for Windows"
export GLYPHREEL_FFMPEG_JOBS=${GLYPHREEL_FFMPEG_JOBS:-$jobs}
ffmpeg_x86_64=$(bash cmake/windows/build-ffmpeg.sh x86_64)
ffmpeg_i686=$(bash cmake/windows/build-ffmpeg.sh i686)

# Each tree is built whole, as anyone building it would, then laid out as its package.
# windows_build DIR TOOLCHAIN HOSTS FFMPEG
windows_build() {
  step "Windows build $1 (for $3-built hosts)"
  cmake -S . -B "$1" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/$2.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DGLYPHREEL_BUILD_TESTS=OFF -DGLYPHREEL_WINDOWS_HOSTS="$3" \
    -DGLYPHREEL_WINDOWS_FFMPEG="$4" >/dev/null
  cmake --build "$1" -j "$jobs"
  cmake --build "$1" -j "$jobs" --target glyphreel_dist
}

rm -rf dist/glyphreel-windows dist/glyphreel-windows-gcc-hosts
windows_build build-win32 mingw-w64-i686 MSVC "$ffmpeg_i686"
windows_build build-win64 mingw-w64-x86_64 MSVC "$ffmpeg_x86_64"
windows_build build-win32-gcc mingw-w64-i686 GCC "$ffmpeg_i686"

step "Linux reference build (build-winref)"
cmake -S . -B build-winref -DCMAKE_BUILD_TYPE=Release -DGLYPHREEL_BUILD_TESTS=OFF >/dev/null
cmake --build build-winref -j "$jobs"

step "Exports and imports of the packages"
bash tests/windows/check-binaries.sh dist
# Our 32-bit host's functions are stdcall, as an MSVC-built host's are.
bash tests/windows/check-stdcall.sh \
  "$(find build-win32/minihost -path '*/c_interface/exports.cpp.obj' | head -n 1)"

step "Wine"
bash tests/windows/wine-run-check.sh
# One 64-bit prefix, which runs the 32-bit programs as well.
export WINEPREFIX=$top/build-wine/prefix WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko installer prompts: nothing here needs .NET or HTML.
export WINEDLLOVERRIDES="mscoree,mshtml="
export DISPLAY=
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot --init </dev/null >/dev/null 2>&1
  wineserver --wait
fi
# One Wine server for the whole stage, not one started and stopped around every program: fewer
# chances for a client to lose it on a loaded machine. Ended however the stage ends; one left
# running for this prefix by an earlier stage is ended first, as -p starts no second one.
wineserver -k 2>/dev/null || true
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT

linux_cmd=$(find build-winref -name glyphreel -type f -perm -u+x | head -n 1)
for package in glyphreel-windows/x86 glyphreel-windows/x64 glyphreel-windows-gcc-hosts; do
  step "Linux and Windows builds compared: $package"
  work=$top/build-wine/compare-${package//\//-}
  rm -rf "$work"
  WORK=$work bash tests/windows/compare.sh "$linux_cmd" "dist/$package/glyphreel.exe"
done
# Refusals in a host that already holds libgcc_s_dw2-1.dll, as every GCC-built host does: the
# GCC-hosts build's 32-bit command, which imports it, loads the C-only 32-bit DLL through the C
# interface and runs the whole table. The runs above are the hosts holding no GCC runtime (x86)
# and the 64-bit host with the x64 DLL.
step "The C-only 32-bit DLL in a host holding libgcc_s_dw2-1.dll"
gcc_host=$top/build-wine/c-dll-in-gcc-host
rm -rf "$gcc_host"
mkdir -p "$gcc_host"
cp dist/glyphreel-windows-gcc-hosts/glyphreel.exe dist/glyphreel-windows-gcc-hosts/lib*.dll \
  dist/glyphreel-windows/x86/glyphreel.dll "$gcc_host/"
imports=$(i686-w64-mingw32-objdump -p "$gcc_host/glyphreel.exe")
grep -q 'DLL Name: libgcc_s_dw2-1.dll' <<<"$imports" ||
  { echo "windows.sh: the GCC-hosts command no longer imports libgcc_s_dw2-1.dll" >&2; exit 1; }
WORK=$top/build-wine/compare-c-dll-in-gcc-host bash tests/windows/compare.sh "$linux_cmd" \
  "$gcc_host/glyphreel.exe"
# Videos through an ffmpeg program (--ffmpeg): a stand-in of our own, built there for Windows.
for package in glyphreel-windows/x86 glyphreel-windows/x64; do
  step "Videos through a stand-in ffmpeg program: $package"
  WORK=$top/build-wine/ffmpeg-${package//\//-} bash tests/windows/ffmpeg-program.sh "$linux_cmd" \
    "dist/$package/glyphreel.exe"
done
# Videos made inside the Windows command, no ffmpeg program anywhere, by names in several scripts.
# The 64-bit libraries compute as the Linux ones do: there the MP4 and the GIF are the same bytes.
for package in glyphreel-windows/x86 glyphreel-windows/x64; do
  step "Videos made by the command itself: $package"
  byte_exact=0
  [ "$package" = glyphreel-windows/x64 ] && byte_exact=1
  WORK=$top/build-wine/builtin-${package//\//-} bash tests/windows/builtin-videos.sh "$linux_cmd" \
    "dist/$package/glyphreel.exe" "$byte_exact"
done
# The plug-in opens files by the names hosts give: the command's UTF-8 and a classic host's ANSI
# bytes alike.
step "File names as text: UTF-8 and a classic host's ANSI names"
x86_64-w64-mingw32-g++-posix -std=c++17 -O2 -Wall -Wextra -Werror -Isrc -static \
  tests/windows/file_name_probe.cpp src/files/file_name.cpp -o build-wine/file_name_probe.exe
rm -rf build-wine/file-names
mkdir -p build-wine/file-names
wine build-wine/file_name_probe.exe build-wine/file-names </dev/null
step "VapourSynth face of the 64-bit DLL and of the Linux module compared"
linux_module=$(find build-winref -name glyphreel.so -type f | head -n 1)
WORK=$top/build-wine/vs-compare bash tests/windows/vs-compare.sh "$linux_module" \
  dist/glyphreel-windows/x64/glyphreel.dll

# An hour of play in the 32-bit build. The recording generator is the benchmarks' (the main
# stage builds it with them).
step "An hour of play in both builds: glyphreel-windows/x86"
generator=build/release/bench/glyphreel_long_recording
if [ -x "$generator" ]; then
  WORK=$top/build-wine/hour bash tests/windows/hour-recording.sh "$generator" "$linux_cmd" \
    dist/glyphreel-windows/x86/glyphreel.exe
else
  echo "skipped: no $generator (built by the main stage when the benchmarks are)"
fi
# The command benchmark's Windows run: its MP4 against the Linux build's, same threads.
step "The Windows command's MP4 encoding against the Linux build's: glyphreel-windows/x64"
if [ -x "$generator" ]; then
  WORK=$top/build-wine/mp4-bench bash tests/windows/mp4-bench.sh "$generator" "$linux_cmd" \
    dist/glyphreel-windows/x64/glyphreel.exe
else
  echo "skipped: no $generator (built by the main stage when the benchmarks are)"
fi
wineserver -k || true

# The release archives of the package folders, named with the version the builds were made with.
step "Release archives"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-win64/CMakeCache.txt)
# Beside them the source of the third-party libraries the commands contain (the same for both).
bash cmake/windows/make-archives.sh dist "$version" "$ffmpeg_x86_64"
bash tests/packaging/check-archives.sh dist "$version"

step "Windows stage done"
