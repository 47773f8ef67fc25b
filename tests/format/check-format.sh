#!/usr/bin/env bash
# check-format.sh CLANG_FORMAT SOURCE_DIR: lists every C++ file of the
# project's own folders that its formatter would change, and fails if any.
set -euo pipefail
format=$1
cd "$2"
mapfile -d '' files < <(find src tests bench fuzz \
  \( -name '*.cpp' -o -name '*.h' \) -type f -print0 | sort -z)
# One formatter for all files; only when it objects, one per file to name them.
"$format" --dry-run -Werror "${files[@]}" >/dev/null 2>&1 && exit 0
for file in "${files[@]}"; do
  if ! "$format" --dry-run -Werror "$file" >/dev/null 2>&1; then
    echo "not formatted: $file (run: $format -i $file)"
  fi
done
exit 1
