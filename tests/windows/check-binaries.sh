#!/usr/bin/env bash
# check-binaries.sh DIST: the Windows packages under DIST export and import exactly what they
# should.
# glyphreel-windows/ (for MSVC-built hosts), x86/ and x64/:
#   - glyphreel.dll exports the C entry under every name a host of its architecture tries (and,
#     in x64/, the VapourSynth entry), and nothing else: no 2.5 entry, which classic MSVC hosts
#     would call and cannot use;
#   - every module imports Windows system DLLs only (a classic host loads the DLL with a plain
#     LoadLibrary, so it may need nothing beside it);
#   - glyphreel.exe exports the host's avs_* functions under their plain names, where a C
#     plug-in finds them.
# glyphreel-windows-gcc-hosts/:
#   - glyphreel.dll exports the 2.5 entry under its three names and nothing else;
#   - every module imports only Windows system DLLs and the GCC runtime DLLs shipped beside it;
#   - the plug-in and the command both import libgcc_s_dw2-1.dll: with a static copy of the
#     unwinder in either, the first error that crosses between them ends the process.
# Each package holds its texts.
set -euo pipefail
dist=${1:?usage: check-binaries.sh DIST}
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}  # reads 32- and 64-bit modules alike
system_dlls="KERNEL32.dll msvcrt.dll USER32.dll ADVAPI32.dll SHELL32.dll WS2_32.dll bcrypt.dll"
status=0
fail() { echo "check-binaries: $*" >&2; status=1; }

exports() {
  "$objdump" -p "$1" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    sed -n 's/^\s*\[ *[0-9]*\] //p' | sort
}
imports() { "$objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p' | sort -u; }
format() { "$objdump" -f "$1" | sed -n 's/.*file format //p'; }
sorted() { printf '%s\n' "$@" | sort; }
avs_functions=$(sed -n 's/^ *X(\(avs_[a-z0-9_]*\), [0-9]*).*/\1/p' \
  "$(dirname "${BASH_SOURCE[0]}")/../../src/host/avisynth_c.h" | sort)

# expect_exports MODULE NAME...: exactly these names.
expect_exports() {
  local module=$1 expected actual
  shift
  expected=$(sorted "$@")
  actual=$(exports "$module")
  echo "$module exports: $(echo $actual)"
  [ "$actual" = "$expected" ] || fail "$module exports '$(echo $actual)', not '$(echo $expected)'"
}

# expect_imports MODULE SHIPPED...: system DLLs, or these DLLs lying beside the module.
expect_imports() {
  local module=$1 dll list
  shift
  list=$(imports "$module")
  echo "$module imports: $(echo $list)"
  for dll in $list; do
    if [[ " $system_dlls " == *" $dll "* ]]; then continue; fi
    if [[ " $* " == *" $dll "* ]] && [ -f "$(dirname "$module")/$dll" ]; then continue; fi
    fail "$module imports $dll, which is neither a Windows system DLL nor shipped beside it"
  done
}

expect_format() {
  [ "$(format "$1")" = "$2" ] || fail "$1 is $(format "$1"), not $2"
}

# The package for MSVC-built hosts: a folder per architecture.
msvc=$dist/glyphreel-windows
for arch in x86 x64; do
  dir=$msvc/$arch
  if [ "$arch" = x86 ]; then
    expect_format "$dir/glyphreel.dll" pei-i386
    expect_exports "$dir/glyphreel.dll" avisynth_c_plugin_init avisynth_c_plugin_init@4 \
      _avisynth_c_plugin_init@4 _avisynth_c_plugin_init
  else
    expect_format "$dir/glyphreel.dll" pei-x86-64
    # One file for AviSynth+ x64 and VapourSynth x64.
    expect_exports "$dir/glyphreel.dll" avisynth_c_plugin_init VapourSynthPluginInit2
  fi
  expect_format "$dir/glyphreel.exe" "$(format "$dir/glyphreel.dll")"
  # shellcheck disable=SC2086
  expect_exports "$dir/glyphreel.exe" $avs_functions
  for module in "$dir"/*.dll "$dir"/*.exe; do expect_imports "$module"; done
done
for text in README.txt Glyphreel.txt; do
  [ -f "$msvc/$text" ] || fail "no $text in $msvc"
done

# The package for GCC-built 32-bit hosts.
gcc=$dist/glyphreel-windows-gcc-hosts
shipped="libgcc_s_dw2-1.dll libwinpthread-1.dll"
expect_format "$gcc/glyphreel.dll" pei-i386
expect_exports "$gcc/glyphreel.dll" AvisynthPluginInit2@4 _AvisynthPluginInit2 _AvisynthPluginInit2@4
for module in "$gcc"/*.dll "$gcc"/*.exe; do
  # shellcheck disable=SC2086
  expect_imports "$module" $shipped
  case "$(basename "$module")" in
    glyphreel.dll | glyphreel.exe)
      grep -qx libgcc_s_dw2-1.dll <<<"$(imports "$module")" ||
        fail "$module has a static GCC runtime: exceptions cannot cross into or out of it" ;;
  esac
done
[ -f "$gcc/glyphreel.exe" ] || fail "no glyphreel.exe in $gcc"
for text in README-gcc-hosts.txt Glyphreel.txt; do
  [ -f "$gcc/$text" ] || fail "no $text in $gcc"
done
exit $status
