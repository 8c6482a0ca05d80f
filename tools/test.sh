#!/usr/bin/env bash
# Builds and runs every test, and checks that the code follows the root .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh
ctest --test-dir build --output-on-failure -j2
tools/check_format.sh
