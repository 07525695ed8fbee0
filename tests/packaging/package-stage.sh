#!/usr/bin/env bash
# package-stage.sh: makes the Debian package as a user would (a build for /usr, then cpack) and
# checks it: its name and fields, its files, its manual page against the command's help, and that
# the documents it installs are all there that they refer to. Then, as root, installs it into a
# fresh minimal Debian bookworm root (debootstrap; the pristine root is kept in
# ${XDG_CACHE_HOME:-~/.cache}/glyphreel/ for the next run, apt's lists and packages too) and there:
# renders a game movie (digests equal to the build's own), runs a script without LoadPlugin in
# our host (it must find Glyphreel() in the AviSynth+ autoload folder), removes the package and
# finds every file as it was before. Last, in another fresh root, the README's quick start and
# install exactly as written there. Where a root cannot be made (not root, no chroot or mount
# allowed) that part says so, loudly, and is marked skipped in build/package/skipped.txt.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$top"
jobs=${GLYPHREEL_JOBS:-$(nproc)}
started=$(date +%s)
step() { echo "--- $* ($(($(date +%s) - started)) s)"; }
fail() { echo "package-stage: $*" >&2; exit 1; }

bash .ci/install-deps.sh build package

build=build/package
rm -f "$build/skipped.txt" "$build"/*.deb
step "Build for /usr ($build)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DGLYPHREEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs"
cmake --build "$build" -j "$jobs" --target glyphreel_autoload_probe
command=$top/$build/cli/glyphreel
version=$("$command" --version | sed -n '1s/^glyphreel //p')
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)

step "cpack"
(cd "$build" && cpack >/dev/null)
deb=$top/$build/glyphreel_${version}_${arch}.deb
[ -f "$deb" ] || fail "cpack made no $(basename "$deb"): $(ls "$build"/*.deb 2>/dev/null)"

step "The package's fields and files"
field() { dpkg-deb -f "$deb" "$1"; }
if [ "$(field Package)" != glyphreel ] || [ "$(field Version)" != "$version" ]; then
  fail "package $(field Package) $(field Version), the command says $version"
fi
depends=$(field Depends)
for lib in libavcodec libavformat libavutil libswscale zlib1g libstdc++6; do
  [[ ", $depends" == *", $lib"* ]] || fail "Depends lacks $lib: $depends"
done
[ "$(field Recommends)" = ffmpeg ] || fail "Recommends: $(field Recommends)"
expected="usr/bin/glyphreel
usr/lib/$multiarch/avisynth/glyphreel.so
usr/share/doc/Glyphreel/CHANGELOG.md
usr/share/doc/Glyphreel/Glyphreel.txt
usr/share/doc/Glyphreel/LICENSE
usr/share/doc/Glyphreel/VapourSynth.txt
usr/share/doc/Glyphreel/glyphreel-command.md
usr/share/doc/glyphreel/copyright
usr/share/glyphreel/fixed-8x13-cp437.png
usr/share/glyphreel/glyphreel-colors.txt
usr/share/man/man1/glyphreel.1.gz"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | LC_ALL=C sort)
[ "$files" = "$expected" ] || fail "the package's files differ:
$(diff <(echo "$expected") <(echo "$files"))"

unpacked=$top/$build/unpacked
rm -rf "$unpacked"
dpkg-deb -x "$deb" "$unpacked"
gzip -dc "$unpacked/usr/share/man/man1/glyphreel.1.gz" >"$unpacked/glyphreel.1" ||
  fail "the manual page is not a whole gzip file"
bash tests/packaging/manpage-agrees.sh "$unpacked/glyphreel.1" "$command"
# The licence, as the project has it, and Debian's machine-readable copyright file, which names it
# for every file and carries its text in full.
cmp -s LICENSE "$unpacked/usr/share/doc/Glyphreel/LICENSE" || fail "the package's LICENSE is not the project's"
copyright=$unpacked/usr/share/doc/glyphreel/copyright
[ "$(head -n 1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  fail "the copyright file is not in Debian's machine-readable format"
awk '/^Files: \*$/ {f = 1} f && /^License:/ {print; exit}' "$copyright" | grep -qx 'License: Expat' ||
  fail "the copyright file does not put every file of ours under the MIT (Expat) licence"
expat=$(awk 'last == "" && /^License: Expat$/ {on = 1; last = $0; next} on && !/^ / {on = 0}
             on {print} {last = $0}' "$copyright" | sed -e 's/^ //' -e 's/^\.$//')
[ "$expat" = "$(sed -n '/^Permission/,$p' LICENSE)" ] ||
  fail "the copyright file's Expat text is not the one in LICENSE"
# Every document of ours that an installed document names is installed beside it.
docs=$unpacked/usr/share/doc/Glyphreel
ours=$( (ls docs; echo README.md; echo CHANGELOG.md) | sort -u)
for named in $(grep -ohE '[A-Za-z][A-Za-z0-9_-]*\.(txt|md)' "$docs"/* | sort -u); do
  if grep -qxF "$named" <<<"$ours" && [ ! -f "$docs/$named" ]; then
    fail "an installed document names $named, which is not installed"
  fi
done
grep -q "^## $version " CHANGELOG.md || fail "CHANGELOG.md has no entry '## $version ...'"
echo "package: $(basename "$deb"), $(wc -l <<<"$files") files; Depends: $depends"

# The rest installs the package into a fresh Debian root.
skip() {
  echo "package-stage: SKIPPED installing into a fresh Debian root: $*" | tee "$top/$build/skipped.txt" >&2
  exit 0
}
[ "$(id -u)" = 0 ] || skip "needs root (debootstrap and chroot)"
cache=${XDG_CACHE_HOME:-$HOME/.cache}/glyphreel
base=$cache/bookworm-minbase
archives=$cache/apt-archives
mkdir -p "$cache" "$archives"
if [ ! -f "$base/.ready" ]; then
  step "A minimal Debian bookworm root (once, kept in $base)"
  mirror=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
  [ -n "$mirror" ] || mirror=$(awk '/^deb /{print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
  [ -n "$mirror" ] || mirror=http://deb.debian.org/debian
  rm -rf "$base"
  debootstrap --variant=minbase bookworm "$base" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
    skip "debootstrap failed (see $cache/debootstrap.log): $(tail -n 1 "$cache/debootstrap.log")"
  touch "$base/.ready"
fi

mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
  mounted=()
}
trap cleanup EXIT
# A run stopped before its cleanup may have left mounts there: never delete through them (/dev is
# the machine's own).
remove_root() {
  if [ -d "$root" ]; then
    awk -v r="$root/" 'index($2 "/", r) == 1 {print $2}' /proc/mounts | sort -r |
      while read -r m; do umount -l "$m" || true; done
    rm -rf --one-file-system "$root"
  fi
}
# enter_root DIR: a fresh copy of the pristine root at DIR, ready for in_root.
enter_root() {
  root=$1
  remove_root
  cp -a "$base" "$root"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  # The command finds its plug-in through /proc/self/exe; apt wants /dev/null and a terminal.
  mount -t proc proc "$root/proc" 2>/dev/null || skip "cannot mount /proc in $root"
  mounted+=("$root/proc")
  for m in dev dev/pts; do
    mount --bind "/$m" "$root/$m" 2>/dev/null || skip "cannot bind /$m into $root"
    mounted+=("$root/$m")
  done
  in_root true 2>/dev/null || skip "cannot chroot into $root"
}
in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}

step "Installing into a copy of it"
enter_root "$top/$build/root"

work=$root/tmp/check
mkdir -p "$work/out"
cp "$deb" "$build/tests/packaging/glyphreel_autoload_probe" "$work/"
game=../shared/dfdata
if [ -f "$game/data/init/init.txt" ]; then
  cp -r "$game" "$work/dfdata"
  movie=/tmp/check/dfdata/data/initial_movies/toadyone.cmv
  host_movie=$game/data/initial_movies/toadyone.cmv
  dfdir=/tmp/check/dfdata host_dfdir=$game
else
  echo "no game folder at $game: rendering the bundled example with the bundled look instead"
  mkdir -p "$work/game/data/init" "$work/game/data/art"
  cp examples/example.cmv "$work/"
  echo "[FULLFONT:font.png]" >"$work/game/data/init/init.txt"
  cp examples/fixed-8x13-cp437.png "$work/game/data/art/font.png"
  cp examples/glyphreel-colors.txt "$work/game/data/init/colors.txt"
  movie=/tmp/check/example.cmv host_movie=examples/example.cmv
  dfdir=/tmp/check/game host_dfdir=$work/game
fi

# The package lists and packages of the last run: apt then only checks they are current.
lists=$cache/apt-lists
mkdir -p "$lists"
cp -a "$archives/." "$root/var/cache/apt/archives/" 2>/dev/null || true
cp -a "$lists/." "$root/var/lib/apt/lists/" 2>/dev/null || true
# apt's chatter goes to a log, shown when it fails.
apt_in_root() {
  in_root apt-get -y -qq --no-install-recommends "$@" >"$top/$build/apt.log" 2>&1 ||
    fail "apt-get $* failed in the fresh root: $(tail -n 5 "$top/$build/apt.log")"
}
apt_in_root update
rm -rf "$lists" && cp -a "$root/var/lib/apt/lists" "$lists"
apt_in_root satisfy "$depends"
# Every file of the root but the package system's own records, logs and caches.
snapshot() {
  in_root find / -xdev \( -path /proc -o -path /dev -o -path /sys -o -path /run -o -path /tmp \
    -o -path /var/cache -o -path /var/lib/apt -o -path /var/lib/dpkg -o -path /var/log \
    -o -path /etc/ld.so.cache \) -prune -o -printf '%p %y %m %s\n' | sort
}
snapshot >"$work/../before.txt"
apt_in_root install "/tmp/check/$(basename "$deb")"
cp -n "$root"/var/cache/apt/archives/*.deb "$archives/" 2>/dev/null || true

step "In the fresh root"
shown=$(in_root glyphreel --version)
echo "$shown"
[[ "$shown" == *"plug-in /usr/lib/$multiarch/avisynth/glyphreel.so"* ]] ||
  fail "the installed command does not find the installed plug-in"
in_root glyphreel render "$movie" --dfdir "$dfdir" -o /tmp/check/out/fort.mp4 -q 2>&1 ||
  fail "glyphreel render into an MP4 failed in the fresh root"
[ -s "$work/out/fort.mp4" ] || fail "no MP4 written"
# The package draws what the build draws.
in_root glyphreel render "$movie" --dfdir "$dfdir" --framemd5 >"$work/root.framemd5"
"$command" render "$host_movie" --dfdir "$host_dfdir" --framemd5 >"$work/build.framemd5"
diff <(grep '^frame [0-9]' "$work/build.framemd5") <(grep '^frame [0-9]' "$work/root.framemd5") >/dev/null ||
  fail "the installed command's frames differ from the build's"
echo "render: $(grep -c '^frame [0-9]' "$work/root.framemd5") frames as the build draws them, and an MP4 of $(stat -c %s "$work/out/fort.mp4") bytes"
probe=$(in_root /tmp/check/glyphreel_autoload_probe "$movie" "$dfdir") ||
  fail "a script without LoadPlugin does not find Glyphreel() in our host: $probe"
echo "$probe"
[[ "$probe" == *"module /usr/lib/$multiarch/avisynth/glyphreel.so"* ]] ||
  fail "the script's Glyphreel() did not come from the AviSynth+ autoload folder"

step "Removing the package"
apt_in_root remove glyphreel
snapshot >"$work/../after.txt"
diff "$work/../before.txt" "$work/../after.txt" ||
  fail "the root's files differ after apt remove (above: < before, > after)"
echo "apt remove: every file as it was before the install"
cleanup
remove_root

# The README's quick start and install as a newcomer runs them, in a fresh root: the indented
# command lines of its section as they stand there (comments dropped) up to its last install,
# one after the other, as root with root's usual PATH, in a copy of this tree's files, on
# GLYPHREEL_JOBS processors.
step "The README's quick start in a fresh root"
mapfile -t quick < <(awk '/^## Quick start/ {on = 1; next} /^## / {on = 0} on && /^    [^ ]/' README.md |
  sed -E 's/^    //; s/[[:space:]]+#.*$//' | tac | sed -n '/^cmake --install /,$p' | tac)
listed=$(printf '%s\n' "${quick[@]}")
grep -qx 'sh examples/render-example.sh' <<<"$listed" && grep -q '^cmake --install build' <<<"$listed" ||
  fail "the README's quick start no longer reads as this test expects: $listed"
enter_root "$top/$build/quick-start-root"
clone=$root/root/glyphreel
mkdir -p "$clone"
git ls-files -z | tar --null --ignore-failed-read -T - -cf - | tar -C "$clone" -xf -
cp -a "$archives/." "$root/var/cache/apt/archives/" 2>/dev/null || true
cp -a "$lists/." "$root/var/lib/apt/lists/" 2>/dev/null || true
processors=$((jobs < $(nproc) ? jobs : $(nproc)))
as_newcomer() {
  taskset -c "0-$((processors - 1))" chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin sh -c "cd /root/glyphreel && $1"
}
log=$top/$build/quick-start.log
: >"$log"
for line in "${quick[@]}"; do
  echo "\$ $line" | tee -a "$log"
  as_newcomer "$line" >>"$log" 2>&1 </dev/null ||
    fail "the README's '$line' failed in a fresh root (all of it in $log): $(tail -n 15 "$log")"
done
cp -n "$root"/var/cache/apt/archives/*.deb "$archives/" 2>/dev/null || true
for made in example.mp4 example.gif; do
  [ -s "$clone/examples/out/$made" ] || fail "the quick start wrote no examples/out/$made"
done
# Each install: a command that finds the plug-in installed beside it, draws with the bundled files
# installed with it, and its manual page.
for prefix in /usr/local /root/.local; do
  shown=$(as_newcomer "$prefix/bin/glyphreel --version") || fail "no $prefix/bin/glyphreel"
  plugin=$(sed -n 's/^plug-in //p' <<<"$shown")
  [[ "$plugin" == "$prefix/"* && -f "$root$plugin" ]] ||
    fail "the command installed in $prefix does not find the plug-in installed there: $shown"
  data=$prefix/share/glyphreel
  as_newcomer "$prefix/bin/glyphreel render examples/example.cmv --tileset $data/fixed-8x13-cp437.png \
    --colors $data/glyphreel-colors.txt --frames 0-1 --framemd5" >/dev/null ||
    fail "the command installed in $prefix cannot render with the files installed beside it"
  [ -f "$root$prefix/share/man/man1/glyphreel.1.gz" ] || fail "no manual page in $prefix"
  echo "$prefix: $(tr '\n' ' ' <<<"$shown")"
done
cleanup
trap - EXIT
remove_root
step "Package stage done"
