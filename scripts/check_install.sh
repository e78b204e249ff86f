#!/bin/sh
# Installs a built tree into a scratch prefix, builds a consumer of it with
# find_package(tmptbl), and runs the consumer without LD_LIBRARY_PATH.
#   check_install.sh <build dir> <source dir>
set -eu
build=${1:?build dir}
source=${2:?source dir}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/prefix" > /dev/null
cmake -S "$source/tests/install" -B "$scratch/consumer" \
  -DCMAKE_PREFIX_PATH="$scratch/prefix" -DEXAMPLE_SOURCE="$source/examples/first_table.cc" > /dev/null
cmake --build "$scratch/consumer" > /dev/null
env -u LD_LIBRARY_PATH "$scratch/consumer/consumer" "$source/examples/people.csv"
