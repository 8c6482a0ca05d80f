#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (clang, AddressSanitizer, UndefinedBehaviorSanitizer) and runs
# each for SECONDS (default 600), one after the other.
#   fuzz/run.sh [SECONDS] [TARGET ...]     e.g. fuzz/run.sh 20, fuzz/run.sh 1800 saved_list
# New inputs go to the build folder's corpus (FUZZ_BUILD_DIR, default build-fuzz/); the seeds in
# fuzz/corpus/NAME/ are only read. A finding is written there as crash-*, leak-*, timeout-* or oom-*,
# the run stops, and the script exits 1. A line per target gives its executions.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-600}
shift || true

"$root/tools/bootstrap.sh"
# Debian's clang and its libFuzzer runtime, installed here: only fuzzing needs them.
if ! command -v clang++ >/dev/null 2>&1 || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev
fi

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DCORVID_SANITIZE=address,undefined -DCORVID_BUILD_FUZZ=ON -DCORVID_BUILD_TESTS=OFF \
    -DCORVID_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target corvid_fuzzers

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in "$here"/*_fuzzer.cpp; do
    name=$(basename "$source" _fuzzer.cpp)
    targets+=("$name")
  done
fi

# Without the fill of fresh blocks and with short allocation stacks a target runs about a quarter
# faster, and a smaller quarantine keeps its resident size near 300 MB instead of 1 GB.
export ASAN_OPTIONS=${ASAN_OPTIONS:-max_malloc_fill_size=0:malloc_context_size=4:quarantine_size_mb=64}
status=0
for name in "${targets[@]}"; do
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 -max_len=16384
           -print_final_stats=1 -artifact_prefix="$build/$name-")
  [ -f "$here/$name.dict" ] && options+=(-dict="$here/$name.dict")
  seeds=()
  [ -d "$here/corpus/$name" ] && seeds+=("$here/corpus/$name")
  log="$build/$name.log"
  echo "== $name: $seconds s"
  if ! "$build/fuzz/${name}_fuzzer" "${options[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    status=1
    echo "!! $name found something: see $log and $build/$name-*" >&2
    tail -n 30 "$log" >&2
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  echo "== $name: ${runs:-?} executions in $seconds s"
done
exit $status
