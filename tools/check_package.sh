#!/usr/bin/env bash
# Installs a package made by tools/package.sh with apt, checks the program from the installed files
# (the command line, the manual page, the completions of bash, zsh and fish, the window's module),
# removes the package and checks that nothing of it is left. For CI, on a machine where corvid-seek
# is not installed otherwise; uses sudo when not root.
#
#   tools/check_package.sh build/corvid-seek_VERSION_ARCH.deb
set -euo pipefail
deb=$(realpath "$1")
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
apt_get() { DEBIAN_FRONTEND=noninteractive $sudo apt-get -y -qq "$@" >/dev/null; }
fail() { echo "check_package.sh: $*" >&2; exit 1; }

if dpkg-query -W -f='${Status}' corvid-seek 2>/dev/null | grep -q "install ok installed"; then
  fail "corvid-seek is installed already: this check needs a machine without it"
fi
# Everything the system holds where a package puts files, and the packages installed, before and
# after: what the install brought in besides the package (a dependency missing here) goes again.
snapshot() { find /usr /etc /opt -xdev 2>/dev/null | LC_ALL=C sort; }
packages() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' | LC_ALL=C sort; }
brought() { LC_ALL=C comm -13 "$work/packages" <(packages); }
work=$(mktemp -d)
snapshot >"$work/files"
packages >"$work/packages"
# A failed check still takes away what it installed.
cleanup() {
  local status=$?
  mapfile -t extra < <(brought)
  [ ${#extra[@]} -eq 0 ] || apt_get purge "${extra[@]}" || true
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT

echo "== install $(basename "$deb")"
apt_get install --no-install-recommends "$deb"

echo "== the command line"
help=$(corvid-seek find --help)
[[ $help == "Usage: corvid-seek find "* ]] || fail "corvid-seek find --help says: ${help:0:200}"

echo "== the manual page"
page=$(man -w corvid-seek)
[ "$page" = /usr/share/man/man1/corvid-seek.1.gz ] || fail "man -w corvid-seek gives '$page'"
man -l "$page" 2>/dev/null | grep -q -- "--modified-after" || fail "the manual page lacks --modified-after"

echo "== the completions"
# bash: bash-completion loads ours by the command's name, as it does at a prompt.
bash_says=$(bash -c 'source /usr/share/bash-completion/bash_completion
  _completion_loader corvid-seek
  COMP_WORDS=(corvid-seek find --modified-a); COMP_CWORD=2; COMP_LINE="${COMP_WORDS[*]}"; COMP_POINT=${#COMP_LINE}
  _corvid_seek; echo "${COMPREPLY[*]}"')
[ "$bash_says" = "--modified-after" ] || fail "bash completes 'corvid-seek find --modified-a' as '$bash_says'"
if command -v fish >/dev/null; then
  fish_says=$(HOME=$work fish -c 'complete -C"corvid-seek find --modified-a"' | cut -f1)
  [ "$fish_says" = "--modified-after" ] || fail "fish completes 'corvid-seek find --modified-a' as '$fish_says'"
fi
if command -v zsh >/dev/null; then
  zsh_says=$(HOME=$work zsh -f -c 'autoload -U compinit; compinit -u -D; print -r -- ${_comps[corvid-seek]}')
  [ "$zsh_says" = "_corvid-seek" ] || fail "zsh's compinit does not find _corvid-seek ('$zsh_says')"
fi

echo "== the window's module"
# Without a display to connect to, the window's module is loaded and Qt's platform plugin fails:
# the program found its module and everything that module needs.
window_says=$(cd "$work" && HOME=$work ulimit -c 0 && env -u WAYLAND_DISPLAY DISPLAY=:99 QT_QPA_PLATFORM=xcb corvid-seek 2>&1 || true)
[[ $window_says == *"could not connect to display"* ]] || fail "the window did not start: ${window_says:0:300}"

if [ -d /usr/share/mime/packages ] && command -v update-mime-database >/dev/null; then
  echo "== the file types"
  [ -f /usr/share/mime/application/x-corvid-seek-search.xml ] || fail "the MIME database lacks our types"
fi

echo "== remove"
mapfile -t extra < <(brought)
apt_get purge "${extra[@]}"
dpkg-query -W -f='${Status}' corvid-seek 2>/dev/null | grep -q "install ok installed" && fail "still installed"
if ! left=$(diff "$work/files" <(snapshot)); then
  fail "the system differs from before the install:"$'\n'"$left"
fi
traces=$(grep -rl -e corvid-seek -e CorvidSeek /usr/share/mime /usr/share/applications /usr/share/icons/hicolor \
  2>/dev/null || true)
[ -z "$traces" ] || fail "the databases still name the program: $traces"
echo "== the package installed, worked and left nothing behind"
