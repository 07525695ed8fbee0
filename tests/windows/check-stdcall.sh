#!/usr/bin/env bash
# check-stdcall.sh OBJECT: the 32-bit host's avs_* functions, as compiled into OBJECT (minihost's
# c_interface/exports.cpp of the i686 build), are stdcall with the argument bytes the interface
# gives them: each is defined as _avs_xxx@N with N as src/host/avisynth_c.h lists it, which is
# how an MSVC-built host's functions look to a plug-in. The export table no longer shows this
# (the program exports plain names), so the object file is asked.
set -euo pipefail
object=${1:?usage: check-stdcall.sh OBJECT}
nm=${NM:-i686-w64-mingw32-nm}
header=$(dirname "${BASH_SOURCE[0]}")/../../src/host/avisynth_c.h
expected=$(sed -n 's/^ *X(\(avs_[a-z0-9_]*\), \([0-9]*\)).*/_\1@\2/p' "$header" | sort)
actual=$("$nm" "$object" | sed -n 's/^[0-9a-f]* T \(_avs_[a-z0-9_]*@[0-9]*\)$/\1/p' | sort)
echo "stdcall host functions: $(echo $actual)"
if [ -z "$expected" ] || [ "$actual" != "$expected" ]; then
  echo "check-stdcall: $object defines '$(echo $actual)', not '$(echo $expected)'" >&2
  exit 1
fi
