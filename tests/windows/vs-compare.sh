#!/usr/bin/env bash
# vs-compare.sh LINUX_MODULE WINDOWS_MODULE: the VapourSynth face of the Linux module and of the
# 64-bit Windows DLL, each loaded by the stand-in VapourSynth core (tests/support/vscore) built
# for its own system (the Windows one run under Wine), must give the same output for the same
# calls: the plug-in's registration, every frame's digest for the game's movies, the refusals.
#   GLYPHREEL_DFDATA  the game folder (only the refusals are compared when it is absent)
#   WORK  where the probes and outputs go (default: a new temporary folder)
# WINEPREFIX and the other Wine settings come from the caller (.ci/windows.sh sets them). A run
# that Wine itself breaks off is made once more (tests/windows/wine-run.sh); twice is a failure.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=wine-run.sh
source "$here/wine-run.sh"
top=$(cd "$here/../.." && pwd)
linux_module=$(realpath "${1:?usage: vs-compare.sh LINUX_MODULE WINDOWS_MODULE}")
windows_module=$(realpath "${2:?usage: vs-compare.sh LINUX_MODULE WINDOWS_MODULE}")
dfdata=${GLYPHREEL_DFDATA:-$top/../shared/dfdata}
work=${WORK:-$(mktemp -d)}
mkdir -p "$work"

sources=("$here/vs_probe.cpp" "$top"/tests/support/vscore/core{,_maps,_frames}.cpp)
flags=(-std=c++17 -O2 -Wall -Wextra -Werror -I"$top/src" -I"$top/tests")
g++ "${flags[@]}" "${sources[@]}" -ldl -pthread -o "$work/vs_probe"
x86_64-w64-mingw32-g++-posix "${flags[@]}" -static "${sources[@]}" -o "$work/vs_probe.exe"

calls=("source=absent.cmv" "source=movie.txt" "source=absent.CCMV|dfdir=nogame")
if [ -d "$dfdata/data/initial_movies" ]; then
  dfdata=$(cd "$dfdata" && pwd)
  movies=$dfdata/data/initial_movies
  for name in bay12games dwarf_fortress toadyone; do
    calls+=("source=$movies/$name.cmv|dfdir=$dfdata")
  done
  calls+=("source=$movies/toadyone.cmv|dfdir=$dfdata|tileset=$dfdata/data/art/curses_640x300.bmp"
          "source=$movies/toadyone.cmv|dfdir=$dfdata|colors=absent.txt"
          "source=$movies/toadyone.cmv|dfdir=$work")
else
  echo "vs-compare: no game folder at $dfdata; comparing the refusals only"
fi

(cd "$work" && ./vs_probe "$linux_module" "${calls[@]}" >linux.out)
cd "$work"
rc=0
wine_run windows.crlf windows.err ./vs_probe.exe "$windows_module" "${calls[@]}" || rc=$?
if [ -n "$wine_error" ]; then
  echo "vs-compare: Wine itself failed on both runs: $wine_error" >&2
  exit 1
fi
cat windows.err >&2
[ "$rc" = 0 ] || echo "vs-compare: the Windows probe ended with exit status $rc" >&2
sed 's/\r$//' windows.crlf >windows.out
cd - >/dev/null
if cmp -s "$work/linux.out" "$work/windows.out"; then
  echo "vs-compare: the same $(wc -l <"$work/linux.out") lines from both modules"
else
  echo "vs-compare: the modules differ (Linux, then Windows):" >&2
  diff "$work/linux.out" "$work/windows.out" | head -20 >&2
  exit 1
fi
