#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs, and any named as arguments (tools/package.sh
# names its own), when any is missing. Safe to run again.
set -euo pipefail

packages=(
  cmake ninja-build g++ ccache pkg-config   # build
  clang-format                              # the format check of the tests
  clang-tidy cppcheck                       # the static checks of CI (tools/lint.sh)
  libgtest-dev libgmock-dev                 # tests
  qt6-base-dev qt6-qpa-plugins              # the window (and the offscreen platform for its tests)
  libdeflate-dev libxxhash-dev              # duplicate detection: CRC-32 and a 128-bit confirmation hash
  libhivex-dev                              # Windows registry hive files (offline registries)
  groff-base                                # the manual page's test renders it
  bash-completion zsh fish                  # the completion tests run the completions in each shell
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
