#!/usr/bin/env bash
# Gives space back through the window: the Find Duplicate Files page of a real main window (offscreen)
# searches two copies of a generated tree side by side ("A" and "B") on an ext4 file system of their
# own (a loop file, so that df sees only them; needs root), selects all but the first file in A of
# each group and replaces the others with hard links (or ACTION), answering the page's questions as
# a user does. Prints the page's lines, its report and the file system's used bytes before and after,
# and keeps a picture of the window with the report over it. See bench/README.md.
#
# Settings (environment): BUILD, SKIP_BUILD=1, ACTION (hardlink; reflink makes the file system XFS
# with reflink=1), SHOT (the picture; default in the result folder), and the tree's DATA, FILES,
# FOLDERS, BYTES, SEED, DUP_GROUPS, SAME_SIZE_SETS (default a fifth of run_dups.sh's tree).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=bench/common.sh
source "$here/common.sh"
bench_start window-reclaim 1

DATA="${DATA:-$here/data/dups-small}"
FILES="${FILES:-20000}"
FOLDERS="${FOLDERS:-2000}"
BYTES="${BYTES:-200M}"
DUP_GROUPS="${DUP_GROUPS:-600}"
SAME_SIZE_SETS="${SAME_SIZE_SETS:-400}"
dup_tree_settings
ACTION="${ACTION:-hardlink}"
SHOT="${SHOT:-$results/window-$ACTION.png}"
[ "$(id -u)" = 0 ] || die "needs root: the copies lie on a file system of their own, on a loop file"

build_targets bench_gen_tree bench_window_reclaim
gen="$BUILD/bench/bench_gen_tree"
driver="$BUILD/bench/bench_window_reclaim"
[ -x "$driver" ] || die "no driver at $driver (build the target bench_window_reclaim)"
dup_tree

mount="$DATA/window-reclaim"
cleanup() {
    umount "$mount" 2>/dev/null || umount -l "$mount" 2>/dev/null || true
    rm -f "$mount.img"
}
trap cleanup EXIT
tree_kb="$(du -sk "$TREE" | cut -f1)"
truncate -s "$((tree_kb * 3 + 262144))K" "$mount.img"
if [ "$ACTION" = reflink ]; then
    install_peers mkfs.xfs=xfsprogs
    mkfs.xfs -q -f -m reflink=1 "$mount.img"
else
    # An inode per 4 KiB: the trash writes a record for every file it takes.
    mkfs.ext4 -q -F -i 4096 "$mount.img"
fi
mkdir -p "$mount"
mount -o loop "$mount.img" "$mount"
cp -a --reflink=never "$TREE" "$mount/A"
cp -a --reflink=never "$TREE" "$mount/B"
sync -f "$mount"

# The window's settings, history and trash in a home of its own, not the user's.
home="$(mktemp -d)"
mkdir -p "$home/data/Corvid+" "$home/config"
say "== the Find Duplicate Files page, $ACTION, $(date -u '+%Y-%m-%d %H:%M UTC'); load $(cut -d' ' -f1-3 /proc/loadavg)"
say "tree: $TREE ($(du -sb "$TREE" | cut -f1) bytes), twice in $mount ($(stat -f -c %T "$mount"))"
say "df before: $(df -B1 --output=used,avail "$mount" | tail -n 1)"
rc=0
HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" QT_QPA_PLATFORM=offscreen \
    "$driver" --action "$ACTION" "$mount" "$mount/A" "$SHOT" 2>"$results/driver.err" |
    awk '/^report: / { left = 3 } left > 0 { print; left--; next } /^(found|selected|after|df used|picture|asked|answered): /' ||
    rc=$?
say "df after:  $(df -B1 --output=used,avail "$mount" | tail -n 1)"
rm -rf -- "$home"
exit "$rc"
