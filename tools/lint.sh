#!/usr/bin/env bash
# The static checks of CI, on the build folder's compile commands (tools/build.sh first):
#  1. clang-tidy (.clang-tidy: likely bugs, needless copies) on the C++ files changed since BASE (the
#     argument, else the commit in .ci/lint-base: move it on once `tools/lint.sh all` passes; "all"
#     checks every file, which takes ten minutes here); a changed header is checked through its own
#     source file.
#  2. cppcheck's whole-program look for functions nothing in the program calls (tests do not count:
#     code only a test calls is dead code with a test). Qt's virtual functions, which Qt calls, and the
#     entries of tools/unused_functions.allow are not reported.
# Any finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
base=${1:-$(cat .ci/lint-base)}
sources='^(platform|engine|results|findpage|duplicates|index|registry|bookmarks|shell|ui|cli|app)/'
[ -f build/compile_commands.json ] || { echo "lint: build/compile_commands.json is missing (run tools/build.sh)"; exit 1; }

if [ "$base" = all ] || ! git cat-file -e "$base^{commit}" 2>/dev/null; then
  [ "$base" = all ] || echo "lint: $base is not in this clone: every file is checked"
  changed=$(git ls-files -- '*.cpp' '*.h')
else
  changed=$(git diff --name-only --diff-filter=AMR "$base" -- '*.cpp' '*.h'; git ls-files --others --exclude-standard -- '*.cpp' '*.h')
fi
units=()
for file in $(printf '%s\n' "$changed" | grep -E "$sources" | sort -u); do
  unit=$file
  [[ $file == *.h ]] && unit=${file%.h}.cpp
  [ -f "$unit" ] && grep -q "\"file\": \"$PWD/$unit\"" build/compile_commands.json && units+=("$PWD/$unit")
done
status=0
if [ ${#units[@]} -gt 0 ]; then
  mapfile -t units < <(printf '%s\n' "${units[@]}" | sort -u)
  echo "== clang-tidy: ${#units[@]} changed source file(s)"
  run-clang-tidy -p build -j 2 -quiet "${units[@]}" > build/lint-tidy.log 2>&1 || status=1
  sed -E 's/\x1b\[[0-9;]*m//g' build/lint-tidy.log | grep -E "(warning|error): " | sort -u || true
  if [ $status -ne 0 ]; then echo "lint: clang-tidy found the above"; fi
else
  echo "== clang-tidy: no changed source file"
fi

echo "== functions nothing calls"
# Virtual functions of Qt's classes: Qt calls them, which a look at our code alone cannot see.
qt_virtuals='^(parent|index|data|setData|rowCount|columnCount|headerData|flags|sort|canFetchMore|fetchMore|hasChildren|roleNames|mimeData|mimeTypes|event|eventFilter|[a-zA-Z]+Event|loadResource|sizeHint|minimumSizeHint|paint|createEditor|setEditorData|setModelData|updateEditorGeometry|validate|fixup|run|timerEvent|accept|reject|done|exec|closeEvent|showEvent|hideEvent|changeEvent)$'
# The program's own sources, found from the checkout's root as their includes name them (the compile
# commands also list generated files of targets not built).
mapfile -t program < <(git ls-files -- '*.cpp' | grep -E "$sources")
if ! cppcheck --enable=unusedFunction -I . --quiet --template='{file}|{line}|{message}' "${program[@]}" \
    > build/lint-cppcheck.log 2>&1; then
  cat build/lint-cppcheck.log
  echo "lint: cppcheck failed"
  exit 1
fi
{ grep "is never used" build/lint-cppcheck.log || true; } |
  while IFS='|' read -r file line message; do
    name=$(sed -E "s/.*function '([^']+)'.*/\1/" <<<"$message")
    [[ $name =~ $qt_virtuals ]] && continue
    file=${file#"$PWD/"}
    grep -qE "^$file:$name( |$)" tools/unused_functions.allow && continue
    echo "$file:$line: $name is called by nothing in the program"
  done > build/lint-unused.log
if [ -s build/lint-unused.log ]; then
  cat build/lint-unused.log
  echo "lint: remove these functions, or name them with a reason in tools/unused_functions.allow"
  status=1
fi
exit $status
