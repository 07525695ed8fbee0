#!/usr/bin/env bash
# make-archives.sh DIST VERSION [LIBRARIES]: the Windows release archives, from the package
# folders the Windows builds laid out in DIST (.ci/windows.sh):
#   DIST/glyphreel-VERSION-windows.zip            glyphreel-windows/ (x86/, x64/ and the texts)
#   DIST/glyphreel-VERSION-windows-gcc-hosts.zip  glyphreel-windows-gcc-hosts/
# each with DIST/<archive>.sha256 in sha256sum's form; and, given LIBRARIES (a folder
# cmake/windows/build-ffmpeg.sh printed), the corresponding source of what the commands contain:
#   DIST/glyphreel-VERSION-windows-sources/       the Debian source packages built, as fetched,
#                                                 that script, and SHA256SUMS of them all Each archive holds its folder, so that
# unpacking gives the paths its README names. Zipped with CMake's own archiver (no zip program).
set -euo pipefail
dist=$1 version=$2 libraries=${3:-}
[ -z "$libraries" ] || libraries=$(cd "$libraries" && pwd)
# Sorted names and one time stamp (the commit's, or SOURCE_DATE_EPOCH): the same files give the
# same archive.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$here" log -1 --format=%ct 2>/dev/null || date +%s)}
stamp=$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')
cd "$dist"
for package in glyphreel-windows glyphreel-windows-gcc-hosts; do
  [ -d "$package" ] || { echo "make-archives: no $dist/$package" >&2; exit 1; }
  archive=glyphreel-$version-${package#glyphreel-}.zip
  rm -f "$archive" "$archive.sha256"
  find "$package" -type f | LC_ALL=C sort >"$archive.list"
  cmake -E tar cf "$archive" --format=zip --mtime="$stamp" --files-from="$archive.list"
  rm -f "$archive.list"
  sha256sum "$archive" >"$archive.sha256"
  echo "make-archives: $dist/$archive ($(stat -c %s "$archive") bytes), $archive.sha256"
done

# The source packages the libraries were built from, every file the .dsc names, unchanged.
if [ -n "$libraries" ]; then
  sources=glyphreel-$version-windows-sources
  rm -rf "$sources"
  mkdir "$sources"
  cp "$here/build-ffmpeg.sh" "$sources/"
  while read -r package package_version; do
    dsc=$libraries/../sources/${package}_${package_version#*:}.dsc
    [ -f "$dsc" ] || { echo "make-archives: no $dsc" >&2; exit 1; }
    cp "$dsc" "$sources/"
    for file in $(sed -n '/^Files:/,/^[^ ]/s/^ [0-9a-f]* [0-9]* //p' "$dsc"); do
      cp "$(dirname "$dsc")/$file" "$sources/"
    done
  done <"$libraries/versions.txt"
  (cd "$sources" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort |
    xargs sha256sum >SHA256SUMS)
  echo "make-archives: $dist/$sources ($(ls "$sources" | wc -l) files)"
fi
