#!/bin/sh
# Installs a built tree into a scratch prefix, checks that the include root
# holds the host's header and tmptbl/ but not the test controls, builds the
# embedding example against it with find_package(tmptbl) (where the test
# controls cannot be included), and runs it without LD_LIBRARY_PATH.
#   check_install.sh <build dir> <source dir>
set -eu
build=${1:?build dir}
source=${2:?source dir}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/prefix" > /dev/null
include="$scratch/prefix/include"
for wanted in KySqlData.h tmptbl/tmptbl.h kysqldata-testing/KySqlDataTesting.h; do
  [ -f "$include/$wanted" ] || { echo "check_install: $wanted not installed" >&2; exit 1; }
done
if [ -e "$include/KySqlDataTesting.h" ]; then
  echo "check_install: the test controls are installed in the include root" >&2
  exit 1
fi
cmake -S "$source/tests/install" -B "$scratch/consumer" \
  -DCMAKE_PREFIX_PATH="$scratch/prefix" -DEXAMPLE_SOURCE="$source/examples/first_table.cc" > /dev/null
cmake --build "$scratch/consumer" > /dev/null
env -u LD_LIBRARY_PATH "$source/scripts/check_output.sh" \
  "$source/examples/first_table.expected" "$scratch/consumer/consumer"
echo "installed consumer: built and ran the example"
