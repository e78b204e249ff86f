#!/bin/sh
# Checks that the CI entry (.ci/run) runs the README's two quick-start
# commands, as the README gives them and in its order, so that CI on a clean
# clone shows that they work.
#   check_quick_start.sh <source dir>
set -eu
source=${1:?source dir}
readme=$(mktemp)
ci=$(mktemp)
trap 'rm -f "$readme" "$ci"' EXIT
# The quick start's commands: its indented lines that start the installer.
sed -n '/^## Quick start/,/^## /p' "$source/README.md" |
  sed -n 's/^    \(scripts\/install-deps.*\)$/\1/p' > "$readme"
# What .ci/run runs of them: each line that starts the installer, without
# the `|| exit` that stops the run on a failure.
sed -n 's/^\(scripts\/install-deps.*\) || exit$/\1/p' "$source/.ci/run" > "$ci"
if [ "$(wc -l < "$readme")" -ne 2 ]; then
  echo "check_quick_start: the README's quick start has no two commands" >&2
  cat "$readme" >&2
  exit 1
fi
diff -u "$readme" "$ci"
echo "quick start: .ci/run runs the README's two commands"
