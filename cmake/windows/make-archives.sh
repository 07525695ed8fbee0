#!/usr/bin/env bash
# make-archives.sh DIST VERSION: the Windows release archives, from the package folders the
# Windows builds laid out in DIST (.ci/windows.sh):
#   DIST/glyphreel-VERSION-windows.zip            glyphreel-windows/ (x86/, x64/ and the texts)
#   DIST/glyphreel-VERSION-windows-gcc-hosts.zip  glyphreel-windows-gcc-hosts/
# each with DIST/<archive>.sha256 in sha256sum's form. Each archive holds its folder, so that
# unpacking gives the paths its README names. Zipped with CMake's own archiver (no zip program).
set -euo pipefail
dist=$1 version=$2
# Sorted names and one time stamp (the commit's, or SOURCE_DATE_EPOCH): the same files give the
# same archive.
here=$(dirname "${BASH_SOURCE[0]}")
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
