#!/usr/bin/env bash
# check-archives.sh DIST VERSION: the Windows release archives in DIST hold exactly the files
# their README lists (its "What is in this ..." section), match their .sha256 files, carry the
# licence and every notice of cmake/windows/notices/ as written there, and every DLL and program
# in them carries VERSION in its version resource; the source of the libraries in the commands
# lies beside them, every file each source package's .dsc names, as SHA256SUMS says.
set -euo pipefail
dist=$(cd "$1" && pwd) version=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for pair in windows:README.txt windows-gcc-hosts:README-gcc-hosts.txt; do
  kind=${pair%%:*} readme=${pair#*:}
  archive=glyphreel-$version-$kind.zip folder=glyphreel-$kind
  [ -f "$dist/$archive" ] || { echo "check-archives: no $archive" >&2; status=1; continue; }
  (cd "$dist" && sha256sum --quiet -c "$archive.sha256") ||
    { echo "check-archives: $archive does not match $archive.sha256" >&2; status=1; }
  mkdir -p "$work/$kind"
  (cd "$work/$kind" && cmake -E tar xf "$dist/$archive")
  held=$(cd "$work/$kind" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
  # The README's list: the indented first words of its "What is in this ..." section, as Windows
  # paths inside the package folder.
  # shellcheck disable=SC1003
  listed=$(tr -d '\r' <"$work/$kind/$folder/$readme" |
    awk '/^What is in this/ {inside = 1; next} inside && /^[^ ]/ {inside = 0}
         inside && /^  [^ ]/ {print $1}' | tr '\\' / | sed "s|^|$folder/|" | LC_ALL=C sort)
  if [ -z "$listed" ] || [ "$held" != "$listed" ]; then
    echo "check-archives: $archive holds other files than $readme lists (< listed, > held):" >&2
    diff <(echo "$listed") <(echo "$held") >&2 || true
    status=1
  else
    echo "check-archives: $archive holds the $(wc -l <<<"$held") files $readme lists"
  fi
  # The licence and the notices, with Windows line ends.
  for source in "$top/LICENSE" "$top"/cmake/windows/notices/*.txt; do
    case "$source" in
      */LICENSE) held_as=$folder/LICENSE.txt ;;
      *) held_as=$folder/licenses/$(basename "$source") ;;
    esac
    if [ ! -f "$work/$kind/$held_as" ] || ! cmp -s <(tr -d '\r' <"$work/$kind/$held_as") "$source"; then
      echo "check-archives: $archive does not hold $held_as as ${source#"$top"/} has it" >&2
      status=1
    fi
  done
  # shellcheck disable=SC2046
  bash "$here/version-resource.sh" "$version" $(grep -E '\.(dll|exe)$' <<<"$held" |
    grep -v -e libgcc -e libwinpthread | sed "s|^|$work/$kind/|") | sed "s|$work/$kind/||" || status=1
done
sources=$dist/glyphreel-$version-windows-sources
if [ ! -f "$sources/SHA256SUMS" ] || [ ! -f "$sources/build-ffmpeg.sh" ]; then
  echo "check-archives: no source of the bundled libraries in $sources" >&2
  status=1
elif ! (cd "$sources" && sha256sum --quiet -c SHA256SUMS); then
  echo "check-archives: $sources does not match its SHA256SUMS" >&2
  status=1
else
  for dsc in "$sources"/*.dsc; do
    for file in $(sed -n '/^Files:/,/^[^ ]/s/^ [0-9a-f]* [0-9]* //p' "$dsc"); do
      [ -f "$sources/$file" ] || { echo "check-archives: $(basename "$dsc") names $file, not there" >&2; status=1; }
    done
  done
  echo "check-archives: the source packages of the bundled libraries: $(cd "$sources" && echo *.dsc)"
fi
exit $status
