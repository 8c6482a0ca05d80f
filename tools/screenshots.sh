#!/usr/bin/env bash
# Makes the software-centre entry's screenshots again (data/screenshots/) from the window on Qt's
# offscreen platform, after a search of a small made-up tree on each page. Run it after the window's
# look changes; the pictures are published beside the homepage, where the entry points.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh --target corvid_screenshots >&2
home=$(mktemp -d)
files=$(mktemp -d /tmp/demo.XXXXXX)
trap 'rm -rf "$home" "$files"' EXIT
mkdir -p data/screenshots "$home/runtime"
chmod 700 "$home/runtime"
env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
  XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=offscreen build/app/corvid_screenshots data/screenshots "$files"
