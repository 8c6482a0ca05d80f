#!/usr/bin/env bash
# Builds and runs the program; arguments go to it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh --target corvid-seek
exec build/corvid-seek "$@"
