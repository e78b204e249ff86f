#!/bin/sh
# Installs a built tree into a scratch prefix and checks it as its users
# meet it: the include root holds the host's headers and tmptbl/ but not the
# test controls; the embedding example builds with find_package(tmptbl) (as
# C++14, which the package raises to the C++17 its headers need) and with
# pkg-config, and runs without LD_LIBRARY_PATH; the installed tmptbl
# command's demo runs on the installed samples (share/tmptbl/examples),
# never on the source or build tree's.
#   check_install.sh <build dir> <source dir>
set -eu
build=${1:?build dir}
source=${2:?source dir}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"

cmake --install "$build" --prefix "$prefix" > /dev/null
include="$prefix/include"
for wanted in KySqlData.h KySqlDataText.h tmptbl/tmptbl.h kysqldata-testing/KySqlDataTesting.h; do
  [ -f "$include/$wanted" ] || { echo "check_install: $wanted not installed" >&2; exit 1; }
done
if [ -e "$include/KySqlDataTesting.h" ]; then
  echo "check_install: the test controls are installed in the include root" >&2
  exit 1
fi

cmake -S "$source/tests/install" -B "$scratch/consumer" \
  -DCMAKE_PREFIX_PATH="$prefix" -DEXAMPLE_SOURCE="$source/examples/first_table.cc" > /dev/null
cmake --build "$scratch/consumer" > /dev/null
env -u LD_LIBRARY_PATH "$source/scripts/check_output.sh" \
  "$source/examples/first_table.expected" "$scratch/consumer/consumer"
echo "installed consumer: built with find_package and ran the example"

pc=$(find "$prefix" -name tmptbl.pc)
[ -n "$pc" ] || { echo "check_install: tmptbl.pc not installed" >&2; exit 1; }
export PKG_CONFIG_PATH="$(dirname "$pc")"
libdir=$(pkg-config --variable=libdir tmptbl)
# shellcheck disable=SC2046 # the flags are words, on purpose
c++ -std=c++17 $(pkg-config --cflags tmptbl) -o "$scratch/pc_consumer" \
  "$source/examples/first_table.cc" "$source/tests/install/only_public_headers.cc" \
  $(pkg-config --libs tmptbl) -Wl,-rpath,"$libdir"
env -u LD_LIBRARY_PATH "$source/scripts/check_output.sh" \
  "$source/examples/first_table.expected" "$scratch/pc_consumer"
echo "installed consumer: built with pkg-config and ran the example"

if [ -x "$prefix/bin/tmptbl" ]; then
  demo="$scratch/demo.txt"
  env -u LD_LIBRARY_PATH "$prefix/bin/tmptbl" demo > "$demo"
  first=$(head -n 1 "$demo")
  if [ "$first" != "Sample files in $prefix/share/tmptbl/examples" ]; then
    echo "check_install: the installed demo reads $first" >&2
    exit 1
  fi
  tail -n +2 "$demo" | diff -u "$source/tests/tools/tmptbl/expected/demo.txt" -
  echo "installed command: its demo ran on the installed samples"
fi
