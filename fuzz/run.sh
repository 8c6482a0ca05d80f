#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UBSan into build-fuzz/ and
# runs each for SECONDS (default 60). A working corpus grows in build-fuzz/corpus-<target>/,
# seeded from fuzz/corpus/<target>/; findings land in build-fuzz/findings/. Exits non-zero when a
# target found a crash, a leak or a timeout.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

if ! command -v clang++ >/dev/null; then
  echo "fuzz/run.sh: clang++ is needed (Debian: apt install clang libclang-rt-14-dev)" >&2
  exit 1
fi
[ -f build-fuzz/build.ninja ] ||
  cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz

status=0
mkdir -p build-fuzz/findings
for target in reg_file mhtml; do
  corpus="build-fuzz/corpus-$target"
  mkdir -p "$corpus"
  cp -n fuzz/corpus/"${target%%_*}"/* "$corpus"/ 2>/dev/null || true
  echo "== $target for ${seconds}s"
  if ! "build-fuzz/${target}_fuzz" "$corpus" -dict="fuzz/${target%%_*}.dict" -max_total_time="$seconds" \
      -max_len=65536 -timeout=10 -rss_limit_mb=2048 -artifact_prefix=build-fuzz/findings/"$target"- \
      -print_final_stats=1 2>&1 | tee "build-fuzz/$target.log" | grep -E "^(#[0-9]+ +(DONE|pulse|NEW)|stat::|==[0-9]+==|SUMMARY|artifact_prefix|Test unit written)" | tail -25; then
    :
  fi
  if grep -qE "^==[0-9]+==ERROR|SUMMARY: |Test unit written" "build-fuzz/$target.log"; then
    echo "fuzz/run.sh: $target found a problem: see build-fuzz/$target.log and build-fuzz/findings/" >&2
    status=1
  fi
done
exit $status
