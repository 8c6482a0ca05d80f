#!/usr/bin/env bash
# The sanitizer steps of CI, after tools/test.sh:
#  1. every test built once with AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/) and run,
#     with every fuzz target run over its seeds (fuzz/corpus/) as a test of its own;
#  2. the Qt-free engine, platform and duplicate tests built with ThreadSanitizer (build-tsan/) and run
#     (Qt is not built for it, so tests that run Qt's own threads would only report Qt's internals);
#  3. when FUZZ_SECONDS is set above 0, a fuzz smoke run of every target in fuzz/ for that long each
#     (clang and libFuzzer: a build of its own, so CI leaves it out to stay within its time).
# Each build is configured once and reused (ccache makes a fresh one cheap); bench/ is never built.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/bootstrap.sh

# -O1 and line tables only: the reports keep their lines, the builds take far less time.
common=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
        -DCORVID_BUILD_BENCH=OFF)

echo "== AddressSanitizer + UndefinedBehaviorSanitizer: every test"
[ -f build-asan/build.ninja ] || cmake -S . -B build-asan "${common[@]}" -DCORVID_SANITIZE=address,undefined -DCORVID_FUZZ_REPLAY=ON >/dev/null
cmake --build build-asan
# Leaks of Qt's and fontconfig's own one-time allocations are theirs: tools/lsan.supp names them.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j2

echo "== ThreadSanitizer: engine, platform and duplicate tests"
tsan_tests=(engine_tests content_scan_tests platform_tests duplicates_tests)
[ -f build-tsan/build.ninja ] || cmake -S . -B build-tsan "${common[@]}" -DCORVID_SANITIZE=thread >/dev/null
cmake --build build-tsan --target "${tsan_tests[@]}"
# ASLR with a high entropy breaks ThreadSanitizer's memory layout on newer kernels: setarch -R.
run_tsan() { setarch "$(uname -m)" -R "$@"; }
for test in "${tsan_tests[@]}"; do
  binary=$(find build-tsan/tests -name "$test" -type f -executable | head -n 1)
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tools/tsan.supp" run_tsan "$binary"
done

seconds=${FUZZ_SECONDS:-0}
if [ "$seconds" != 0 ]; then
  echo "== fuzz smoke run: $seconds s per target"
  fuzz/run.sh "$seconds"
fi
