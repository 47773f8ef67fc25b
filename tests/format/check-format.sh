#!/usr/bin/env bash
# check-format.sh CLANG_FORMAT SOURCE_DIR: lists every C++ file of the
# project's own folders that its formatter would change, and fails if any.
set -euo pipefail
format=$1
cd "$2"
status=0
while IFS= read -r -d '' file; do
  if ! "$format" --dry-run -Werror "$file" >/dev/null 2>&1; then
    echo "not formatted: $file (run: $format -i $file)"
    status=1
  fi
done < <(find src tests bench fuzz \
  \( -name '*.cpp' -o -name '*.h' \) -type f -print0 | sort -z)
exit $status
