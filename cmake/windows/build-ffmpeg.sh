#!/usr/bin/env bash
# build-ffmpeg.sh ARCH: builds the static FFmpeg, x264 and libvpx the Windows command encodes
# with, for ARCH (x86_64 or i686), from Debian's source packages, and prints the folder they are
# installed in (its lib/pkgconfig is what the Windows build is pointed at) as its last line.
#
# Only what the command's built-in encoder uses is configured: the gif, libx264 and libvpx-vp9
# encoders, the mp4, matroska, webm and gif muxers, the file protocol and swscale; no programs, no
# devices, nothing found on the build machine by chance. A later machine may have two cores, so
# the cold build stays lean.
#
# Built once and kept in ${XDG_CACHE_HOME:-~/.cache}/glyphreel/windows-ffmpeg/, outside the
# repository, in a folder keyed on this script, the source versions and the compiler: a change to
# any of them makes a new build, a rerun with none takes no time. The library description files
# hold absolute paths, so a build is only ever used where it was made. The source packages stay
# beside the builds (sources/), as the release step ships them with the archives.
#
# GLYPHREEL_FFMPEG_JOBS (else GLYPHREEL_JOBS, else every processor): the jobs of the build.
set -euo pipefail

# The versions of Debian bookworm's source packages; apt checks what it downloads against the
# signed source index, and dpkg-source each file against the .dsc.
ffmpeg_version=7:5.1.9-0+deb12u1
x264_version=2:0.164.3095+gitbaee400-3
libvpx_version=1.12.0-1+deb12u5

say() { echo "build-ffmpeg.sh: $*" >&2; }

arch=${1:-}
case "$arch" in
  x86_64) ffmpeg_arch=x86_64 vpx_target=x86_64-win64-gcc float_flags="" ;;
  # SSE2 arithmetic, not the x87's wider registers: x264's rate control decides in floating
  # point, and only with the same rounding as on x86-64 are its choices the Linux build's.
  i686) ffmpeg_arch=x86 vpx_target=x86-win32-gcc float_flags="-msse2 -mfpmath=sse" ;;
  *) say "usage: build-ffmpeg.sh x86_64|i686"; exit 2 ;;
esac
triple=$arch-w64-mingw32
# The compilers the toolchain files name (cmake/mingw-w64-common.cmake).
cc=$triple-gcc-posix
for tool in "$cc" "$triple-ar" nasm dpkg-source pkg-config; do
  if ! command -v "$tool" >/dev/null; then
    say "'$tool' is missing: run 'bash .ci/install-deps.sh windows' (as root) first"
    exit 1
  fi
done
jobs=${GLYPHREEL_FFMPEG_JOBS:-${GLYPHREEL_JOBS:-$(nproc)}}

script_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/glyphreel/windows-ffmpeg
key=$({
  cat "${BASH_SOURCE[0]}"
  echo "$ffmpeg_version $x264_version $libvpx_version"
  "$cc" --version | head -n 1
  nasm -v
} | sha256sum | cut -c1-16)
prefix=$cache/$arch-$key
sources=$cache/sources
mkdir -p "$cache" "$sources"

# One build of an architecture at a time; a second caller waits and then finds it done.
exec 9>"$cache/$arch.lock"
flock 9

if [ -f "$prefix/complete" ]; then
  echo "$prefix"
  exit 0
fi

# fetch PACKAGE VERSION: the source package's files into sources/, once.
fetch() {
  local upstream=${2#*:}
  local dsc="$sources/${1}_${upstream}.dsc"
  [ -f "$dsc" ] && return 0
  if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    say "FFmpeg's, x264's and libvpx's sources come from Debian's source packages, and apt has"
    say "no deb-src entry: 'bash .ci/install-deps.sh windows' (as root) adds one"
    exit 1
  fi
  local download
  download=$(mktemp -d "$sources/.download-XXXXXX")
  # As root apt downloads unsandboxed into a folder of ours, and says so: no news.
  if ! (cd "$download" && apt-get source -qq --download-only "$1=$2" 2>&1 >/dev/null |
    grep -v 'unsandboxed as root' >&2; exit "${PIPESTATUS[0]}"); then
    rm -rf "$download"
    say "'apt-get source $1=$2' failed: with a deb-src entry run 'apt-get update'; if Debian has"
    say "replaced that version, name the new one at the top of this script"
    exit 1
  fi
  # The .dsc last, as it marks the package fetched.
  find "$download" -maxdepth 1 -type f ! -name '*.dsc' -exec mv -f {} "$sources/" \;
  mv -f "$download"/*.dsc "$sources/"
  rm -rf "$download"
}
fetch ffmpeg "$ffmpeg_version"
fetch x264 "$x264_version"
fetch libvpx "$libvpx_version"

rm -rf "$prefix"
work=$(mktemp -d "$cache/.work-$arch-XXXXXX")
trap 'rm -rf "$work"' EXIT
# The log outlives a failed build, to be read.
log=$cache/$arch.log
: >"$log"
# unpack PACKAGE VERSION: the source with Debian's patches applied, checked against its .dsc.
unpack() {
  dpkg-source -q -x "$sources/${1}_${2#*:}.dsc" "$work/$1" >>"$log" 2>&1
}
# run STEP COMMAND...: the step's output in the log, shown when it fails.
run() {
  local what=$1
  shift
  if ! "$@" >>"$log" 2>&1; then
    tail -n 40 "$log" >&2
    say "$what failed for $arch (the whole log is $log)"
    exit 1
  fi
}
started=$(date +%s)
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=

say "building x264 $x264_version for $arch"
unpack x264 "$x264_version"
(
  cd "$work/x264"
  export CC=$cc
  run "x264's configure" ./configure --host="$triple" --cross-prefix="$triple-" \
    --prefix="$prefix" --enable-static --disable-cli --disable-opencl --bit-depth=8 \
    --extra-cflags="$float_flags"
  run "x264's build" make -j "$jobs"
  run "x264's install" make install-lib-static
)

say "building libvpx $libvpx_version for $arch"
unpack libvpx "$libvpx_version"
(
  cd "$work/libvpx"
  export CROSS=$triple- CC=$cc
  run "libvpx's configure" ./configure --target="$vpx_target" --prefix="$prefix" \
    --enable-static --disable-shared --disable-vp8 --disable-vp9-decoder --disable-examples \
    --disable-tools --disable-docs --disable-unit-tests --enable-vp9-highbitdepth \
    ${float_flags:+--extra-cflags="$float_flags"}
  run "libvpx's build" make -j "$jobs"
  run "libvpx's install" make install
)

say "building FFmpeg $ffmpeg_version for $arch"
unpack ffmpeg "$ffmpeg_version"
(
  cd "$work/ffmpeg"
  run "FFmpeg's configure" ./configure --prefix="$prefix" --enable-cross-compile \
    --target-os=mingw32 --arch="$ffmpeg_arch" --cross-prefix="$triple-" --cc="$cc" \
    --pkg-config=pkg-config --pkg-config-flags=--static \
    --enable-static --disable-shared --disable-autodetect --disable-everything \
    --disable-programs --disable-doc --disable-network --disable-avdevice --disable-avfilter \
    --disable-swresample --disable-postproc --disable-debug \
    --enable-gpl --enable-libx264 --enable-libvpx --enable-w32threads \
    --enable-encoder=gif,libx264,libvpx_vp9 --enable-muxer=mp4,matroska,webm,gif \
    --enable-protocol=file --enable-swscale --extra-cflags="$float_flags"
  run "FFmpeg's build" make -j "$jobs"
  run "FFmpeg's install" make install
)

# The notices the package carries, from the very sources built.
mkdir -p "$prefix/notices"
cp "$work/ffmpeg/COPYING.LGPLv2.1" "$work/ffmpeg/COPYING.GPLv2" "$work/ffmpeg/LICENSE.md" \
  "$prefix/notices/" 2>/dev/null || true
for package in ffmpeg x264 libvpx; do
  mkdir -p "$prefix/notices/$package"
done
mv "$prefix"/notices/COPYING.* "$prefix"/notices/LICENSE.md "$prefix/notices/ffmpeg/" 2>/dev/null || true
cp "$work/x264/COPYING" "$prefix/notices/x264/"
cp "$work/libvpx/LICENSE" "$work/libvpx/PATENTS" "$work/libvpx/AUTHORS" "$prefix/notices/libvpx/"
for package in ffmpeg x264 libvpx; do
  cp "$work/$package/debian/copyright" "$prefix/notices/$package/debian-copyright"
done
{
  echo "ffmpeg $ffmpeg_version"
  echo "x264 $x264_version"
  echo "libvpx $libvpx_version"
} >"$prefix/versions.txt"
touch "$prefix/complete"
say "built for $arch in $(($(date +%s) - started)) s"
echo "$prefix"
