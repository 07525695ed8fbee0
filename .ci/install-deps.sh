#!/usr/bin/env bash
# install-deps.sh GROUP...: makes sure the Debian packages of the named groups are installed.
# As root it installs what is missing with apt-get; otherwise it prints the apt-get line to run
# and fails. Groups: build (compilers, clang for the cross-target layout checks, zlib, stb,
# GoogleTest, libav for the built-in encoder, tmux for the terminal player's test), bench,
# video (ffmpeg), fuzz (clang and its sanitizer runtimes, valgrind), windows (MinGW-w64 for 32
# and 64 bits, Wine, GNU time for the memory the Windows build takes, and nasm, dpkg-dev and
# pkg-config to build FFmpeg, x264 and libvpx for it from Debian's source packages), package (cpack's
# dpkg-shlibdeps and file, groff for the manual page, debootstrap for the fresh root the
# package is installed in), web (emscripten, cmake, and dpkg-dev to unpack zlib's source
# package, for which a deb-src entry is added where apt has none; node and npm for the
# converter's parts, the bundler and the test drivers; and the Chromium and Firefox the browser
# tests run in).
set -euo pipefail

packages_of() {
  case "$1" in
    build) echo "build-essential clang cmake pkg-config git zlib1g-dev libstb-dev libgtest-dev googletest libavcodec-dev libavformat-dev libavutil-dev libswscale-dev tmux" ;;
    bench) echo "libbenchmark-dev" ;;
    video) echo "ffmpeg" ;;
    fuzz) echo "clang libclang-rt-14-dev llvm valgrind" ;;
    windows) echo "g++-mingw-w64-i686 binutils-mingw-w64-i686 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev wine wine32:i386 wine64 time nasm dpkg-dev pkg-config make" ;;
    package) echo "dpkg-dev file groff-base debootstrap" ;;
    # npm only where node came without one: a node of its own brings its npm.
    web) echo "emscripten cmake dpkg-dev libstb-dev nodejs chromium firefox-esr$(command -v npm >/dev/null || echo ' npm')" ;;
    *) echo "install-deps.sh: unknown group '$1'" >&2; return 1 ;;
  esac
}

wanted=()
for group in "$@"; do
  for p in $(packages_of "$group"); do wanted+=("$p"); done
done

# The browser build takes zlib from Debian's source package, and the Windows build FFmpeg, x264
# and libvpx from theirs, which apt fetches only with a deb-src entry: one is added beside the
# binary ones, for the same suites.
has_deb_src() { grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; }
needs_deb_src=0
for group in "$@"; do
  case "$group" in web | windows) has_deb_src || needs_deb_src=1 ;; esac
done
if [ $needs_deb_src = 1 ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "apt has no deb-src entry for the source packages the builds take. Add one with:" >&2
    echo "  sudo sed 's/^Types: deb\$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources" \
      "| sudo tee /etc/apt/sources.list.d/glyphreel-deb-src.sources && sudo apt-get update" >&2
    exit 1
  fi
  echo "install-deps.sh: adding a deb-src entry for the source packages the builds take" >&2
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
      >/etc/apt/sources.list.d/glyphreel-deb-src.sources
  else
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
      >/etc/apt/sources.list.d/glyphreel-deb-src.list
  fi
  apt-get update -qq
fi

missing=()
for p in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

needs_i386=0
for p in "${missing[@]}"; do case "$p" in *:i386) needs_i386=1 ;; esac; done

if [ "$(id -u)" != 0 ]; then
  echo "Missing Debian packages. Install them with:" >&2
  [ $needs_i386 = 1 ] && echo "  sudo dpkg --add-architecture i386" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if [ $needs_i386 = 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
echo "install-deps.sh: installing ${missing[*]}" >&2
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
