#!/bin/sh
# From a fresh clone on Debian: builds the Glyphreel plug-in, the glyphreel command and its manual
# page (CMake, Release, nothing else), then renders the bundled example movie to
# examples/out/example.mp4 and examples/out/example.gif. Run as root it installs the Debian
# packages it needs; otherwise it prints the apt-get line to run first.
#
#   sh examples/render-example.sh            (GLYPHREEL_BUILD_DIR=... to build elsewhere)
set -eu

examples=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$examples")
build=${GLYPHREEL_BUILD_DIR:-"$root/build"}

# The compiler and build tools, zlib for the movies, stb for PNG, ffmpeg for the videos.
packages="cmake make g++ pkg-config zlib1g-dev libstb-dev libavcodec-dev libavformat-dev libswscale-dev ffmpeg"
missing=""
if command -v dpkg-query >/dev/null 2>&1; then
  for package in $packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
      missing="$missing $package"
    fi
  done
fi
if [ -n "$missing" ]; then
  if [ "$(id -u)" = 0 ]; then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
  else
    echo "render-example: these Debian packages are missing:$missing" >&2
    echo "render-example: install them first with:" >&2
    echo "  sudo apt-get install$missing" >&2
    exit 1
  fi
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DGLYPHREEL_BUILD_TESTS=OFF
# Everything `cmake --install` installs: the plug-in, the command and its manual page.
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"

glyphreel="$build/cli/glyphreel"
render() {
  "$glyphreel" render "$examples/example.cmv" --tileset "$examples/fixed-8x13-cp437.png" \
    --colors "$examples/glyphreel-colors.txt" -y "$@"
}
mkdir -p "$examples/out"
"$glyphreel" info "$examples/example.cmv"
render --scale 2 -o "$examples/out/example.mp4"
render -o "$examples/out/example.gif"
echo "render-example: wrote $examples/out/example.mp4 and $examples/out/example.gif"
echo "render-example: the command is $glyphreel; 'cmake --install $build' (as root) or"
echo "render-example: 'cmake --install $build --prefix ~/.local' puts it on your PATH"
