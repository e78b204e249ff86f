#!/bin/sh
# Runs a program and checks that it succeeds and prints exactly what a file
# holds; on a difference it shows it. Line ends are compared without their
# carriage returns, which a Windows program's text output adds.
#   check_output.sh <expected output file> <program> [arguments...]
set -eu
expected=${1:?expected output file}
shift
actual=$(mktemp)
raw=$(mktemp)
trap 'rm -f "$actual" "$raw"' EXIT
status=0
"$@" > "$raw" || status=$?
tr -d '\r' < "$raw" > "$actual"
if [ "$status" -ne 0 ]; then
  cat "$actual"
  echo "check_output: $1 exited with status $status" >&2
  exit 1
fi
diff -u "$expected" "$actual"
