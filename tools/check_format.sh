#!/usr/bin/env bash
# Fails when a C++ file does not follow the root .clang-format; names the files to run clang-format -i on.
set -euo pipefail
cd "$(dirname "$0")/.."
files=$(git ls-files '*.cpp' '*.h' 2>/dev/null || find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
# Many files per clang-format run, two runs at once: one run per file took half a minute.
report=$(printf '%s\n' $files | xargs -P 2 -n 40 clang-format --dry-run --Werror 2>&1 >/dev/null || true)
mapfile -t bad < <(printf '%s\n' "$report" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ ${#bad[@]} -eq 0 ] && [ -n "$report" ]; then
  echo "clang-format failed:" >&2
  printf '%s\n' "$report" | head -n 20 >&2
  exit 1
fi
if [ ${#bad[@]} -gt 0 ]; then
  echo "Not formatted (run: clang-format -i ${bad[*]}):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
