#!/usr/bin/env bash
# Builds the bookmark store's fuzz target (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs it. Usage: fuzz/run_bookmarks.sh [seconds, default 600] [extra libFuzzer options...]
# New inputs go to the build folder's corpus; the seeds in fuzz/corpus/bookmarks/ are only read.
# A finding is written to the build folder as crash-*, leak-*, timeout-* or oom-*.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${FUZZ_BUILD_DIR:-$root/build-fuzz}/bookmarks
seconds=${1:-600}
shift || true

if ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  echo "libFuzzer is missing: apt-get install libclang-rt-14-dev" >&2
  exit 1
fi

mkdir -p "$out/obj" "$out/corpus"
moc=/usr/lib/qt6/libexec/moc
read -r -a qt <<<"$(pkg-config --cflags Qt6Core Qt6Gui)"
flags=(-std=c++20 -g -O1 -fPIC -fno-omit-frame-pointer
       -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
       -I"$root" "${qt[@]}")

"$moc" "$root/bookmarks/bookmark_model.h" -o "$out/obj/moc_bookmark_model.cpp"
objects=()
for src in "$root"/bookmarks/{store_line,bookmark_store,bookmark_tree,bookmark_model}.cpp \
           "$out/obj/moc_bookmark_model.cpp" "$here/bookmark_store_fuzzer.cpp"; do
  obj="$out/obj/$(basename "${src%.cpp}").o"
  if [[ ! -e $obj || $src -nt $obj || $0 -nt $obj ]]; then
    clang++ "${flags[@]}" -c "$src" -o "$obj"
  fi
  objects+=("$obj")
done
clang++ -fsanitize=fuzzer,address,undefined "${objects[@]}" $(pkg-config --libs Qt6Core Qt6Gui) \
  -o "$out/bookmark_store_fuzzer"

cd "$out"
# Without the fill of fresh blocks and with short allocation stacks the target runs about a quarter
# faster, and a smaller quarantine keeps the resident size near 300 MB instead of 1 GB.
export ASAN_OPTIONS=${ASAN_OPTIONS:-max_malloc_fill_size=0:malloc_context_size=4:quarantine_size_mb=64}
exec ./bookmark_store_fuzzer -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
  -dict="$here/bookmarks.dict" -print_final_stats=1 "$@" corpus "$here/corpus/bookmarks"
