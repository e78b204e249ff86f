#!/bin/sh
# Checks that the README quotes an example program as it stands: the ```cpp
# block that follows the line "<!-- example: PATH -->" must equal the file.
#   check_readme_example.sh <source dir> <PATH, relative to it>
set -eu
source=${1:?source dir}
path=${2:?example path}
quoted=$(mktemp)
trap 'rm -f "$quoted"' EXIT
awk -v marker="<!-- example: $path -->" '
  $0 == marker { armed = 1; next }
  armed && !inside && $0 == "```cpp" { inside = 1; found = 1; next }
  inside && $0 == "```" { exit }
  inside { print }
  END { if (!found) exit 1 }
' "$source/README.md" > "$quoted" || {
  echo "check_readme_example: README.md has no cpp block after <!-- example: $path -->" >&2
  exit 1
}
diff -u "$source/$path" "$quoted"
