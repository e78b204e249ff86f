#!/bin/sh
# Checks that a built libtmptbl exports only the three public classes: every
# defined dynamic symbol must demangle to a member, vtable, typeinfo or thunk
# of CTovTempTable, CTovOrder or CTovOrderCriterias, or be a standard-library
# or toolchain detail. Names of the host stand-in must not appear.
set -eu
lib=${1:?usage: check_exports.sh path/to/libtmptbl.so}

classes='CTovTempTable|CTovOrder|CTovOrderCriterias'
allowed="^((vtable|typeinfo|typeinfo name|VTT|construction vtable) for ($classes)\$|(non-virtual |virtual )?(thunk to )?($classes)::|std::|__gnu_cxx::|__cxxabiv1::|_init\$|_fini\$|_edata\$|_end\$|__bss_start\$)"

bad=$(nm -D --defined-only "$lib" | awk '{ $1=""; $2=""; sub(/^  /, ""); print }' | c++filt \
  | grep -v -E "$allowed" || true)
if [ -n "$bad" ]; then
  echo "libtmptbl exports symbols outside its three public classes:"
  echo "$bad"
  exit 1
fi
count=$(nm -D --defined-only "$lib" | wc -l)
echo "libtmptbl: $count exported symbols, all of CTovTempTable, CTovOrder, CTovOrderCriterias"
