#!/bin/sh
# Checks that a built tmptbl exports only the three public classes: every
# exported symbol must demangle to a member, vtable, typeinfo or thunk of
# CTovTempTable, CTovOrder or CTovOrderCriterias, or be a standard-library
# or toolchain detail. Names of the host stand-in must not appear.
#   check_exports.sh path/to/libtmptbl.so    (ELF: the dynamic symbol table)
#   check_exports.sh path/to/tmptbl.dll      (PE: the DLL's export table)
set -eu
lib=${1:?usage: check_exports.sh path/to/libtmptbl.so|tmptbl.dll}

# One exported name a line, still mangled.
exported_names() {
  case $lib in
    *.dll)
      # The export table's name lines: "[ordinal] +base[ n] name".
      x86_64-w64-mingw32-objdump -p "$lib" \
        | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' \
        | sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\] //p' ;;
    *)
      nm -D --defined-only "$lib" | awk '{ print $3 }' ;;
  esac
}

names=$(exported_names)
if [ -z "$names" ]; then
  echo "$lib: no exported symbols found"
  exit 1
fi

classes='CTovTempTable|CTovOrder|CTovOrderCriterias'
allowed="^((vtable|typeinfo|typeinfo name|VTT|construction vtable) for ($classes)\$|(non-virtual |virtual )?(thunk to )?($classes)::|std::|__gnu_cxx::|__cxxabiv1::|_init\$|_fini\$|_edata\$|_end\$|__bss_start\$)"

bad=$(printf '%s\n' "$names" | c++filt | grep -v -E "$allowed" || true)
if [ -n "$bad" ]; then
  echo "$lib exports symbols outside its three public classes:"
  echo "$bad"
  exit 1
fi
for class in CTovTempTable CTovOrder CTovOrderCriterias; do
  if ! printf '%s\n' "$names" | c++filt | grep -q "^$class::$class("; then
    echo "$lib does not export $class"
    exit 1
  fi
done

# A DLL's entry point turns off thread attach and detach notifications: it
# imports DisableThreadLibraryCalls, which nothing else in the library calls.
case $lib in
  *.dll)
    if ! x86_64-w64-mingw32-objdump -p "$lib" | grep -q DisableThreadLibraryCalls; then
      echo "$lib: the library's entry point is missing"
      exit 1
    fi ;;
esac
count=$(printf '%s\n' "$names" | wc -l)
echo "$(basename "$lib"): $count exported symbols, all of CTovTempTable, CTovOrder, CTovOrderCriterias"
