#!/usr/bin/env bash
# check-binaries.sh DIST: the Windows package exports and imports exactly what it should.
# - glyphreel.dll exports the entry point under its three names and nothing else;
# - every module imports only Windows system DLLs and the GCC runtime DLLs shipped beside it;
# - the plug-in and the command both import libgcc_s_dw2-1.dll: with a static copy of the
#   unwinder in either, the first error that crosses between them ends the process.
set -euo pipefail
dist=${1:?usage: check-binaries.sh DIST}
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
system_dlls="KERNEL32.dll msvcrt.dll USER32.dll ADVAPI32.dll SHELL32.dll WS2_32.dll"
shipped="libgcc_s_dw2-1.dll libwinpthread-1.dll"
status=0
fail() { echo "check-binaries: $*" >&2; status=1; }

exports() {
  "$objdump" -p "$1" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    sed -n 's/^\s*\[ *[0-9]*\] //p' | sort
}
imports() { "$objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p' | sort -u; }

expected=$(printf '%s\n' AvisynthPluginInit2@4 _AvisynthPluginInit2 _AvisynthPluginInit2@4 | sort)
actual=$(exports "$dist/glyphreel.dll")
echo "glyphreel.dll exports: $(echo $actual)"
[ "$actual" = "$expected" ] || fail "glyphreel.dll exports '$(echo $actual)', not '$(echo $expected)'"

for module in "$dist"/*.dll "$dist"/*.exe; do
  name=$(basename "$module")
  list=$(imports "$module")
  echo "$name imports: $(echo $list)"
  for dll in $list; do
    if [[ " $system_dlls " == *" $dll "* ]]; then continue; fi
    if [[ " $shipped " == *" $dll "* ]] && [ -f "$dist/$dll" ]; then continue; fi
    fail "$name imports $dll, which is neither a Windows system DLL nor shipped in $dist"
  done
  case "$name" in
    glyphreel.dll | glyphreel.exe)
      grep -qx libgcc_s_dw2-1.dll <<<"$list" ||
        fail "$name has a static GCC runtime: exceptions cannot cross into or out of it" ;;
  esac
done
[ -f "$dist/glyphreel.exe" ] || fail "no glyphreel.exe in $dist"
[ -f "$dist/README-win32.txt" ] || fail "no README-win32.txt in $dist"
exit $status
