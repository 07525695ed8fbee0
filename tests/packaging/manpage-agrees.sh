#!/usr/bin/env bash
# manpage-agrees.sh PAGE COMMAND: the manual page PAGE, as man shows it, holds the whole of
# COMMAND's --help and of each command's --help, line for line; and names COMMAND's version.
set -euo pipefail
page=$1 command=$2
command -v groff >/dev/null || { echo "manpage-agrees: needs groff (Debian's groff-base)" >&2; exit 2; }

# What man shows, without its 7-column indent and without highlighting.
shown=$(groff -man -Tascii -P-c -P-b -P-u -P-o "$page" 2>&1 | sed -e 's/^       //' -e 's/[[:space:]]*$//')
status=0
for args in "" info render repair unwrap text find play; do
  # shellcheck disable=SC2086
  help=$("$command" $args --help | sed -e 's/[[:space:]]*$//')
  if [[ "$shown" != *"$help"* ]]; then
    echo "manpage-agrees: the page does not hold 'glyphreel $args --help' as it prints:" >&2
    diff <(echo "$help") <(echo "$shown") | head -n 20 >&2 || true
    status=1
  fi
done
version=$("$command" --version | sed -n '1s/^glyphreel //p')
if [[ "$shown" != *"Glyphreel $version"* ]]; then
  echo "manpage-agrees: the page does not name version $version" >&2
  status=1
fi
[ $status = 0 ] && echo "manpage-agrees: $page holds all 8 help texts of $command $version"
exit $status
