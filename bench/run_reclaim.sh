#!/usr/bin/env bash
# Times the duplicate actions that give space back, on two fresh copies of the duplicate benchmark's
# tree side by side ("A", the original, and "B", a backup of it) written again before every run, on
# file systems of their own made on loop files (so that `df` sees only them; needs root):
#  - hard links on ext4: `corvid-seek dups --hardlink --keep first-in A` against `jdupes -r -L` and
#    `rdfind -makehardlinks true` (without root, in a folder beside the tree);
#  - shared storage on XFS (reflink=1): `corvid-seek dups --reflink --keep first-in A` against
#    `duperemove -dr` and `jdupes -r -B` (skipped without root).
# Before timing, one run of each checks that the same files were linked (the same sets of paths
# sharing an inode, or sharing all their storage) and prints the `df` figures before and after.
# Prints the machine, the commit, the medians and the ratios; see bench/README.md.
#
# Settings (environment): BUILD, CORVID, RUNS, DATA, FILES, FOLDERS, BYTES, SEED, DUP_GROUPS,
# SAME_SIZE_SETS (the tree of run_dups.sh, shared with it), SKIP_BUILD=1, STRICT=1, REFLINK=0 (hard
# links only).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=bench/common.sh
source "$here/common.sh"
bench_start reclaim 3

dup_tree_settings
EXT4_MOUNT="$DATA/reclaim-ext4" # the copies for the hard links
XFS_MOUNT="$DATA/reclaim-xfs"   # the copies for the shared storage

install_peers jdupes=jdupes rdfind=rdfind duperemove=duperemove mkfs.xfs=xfsprogs xargs=findutils
build_targets bench_gen_tree bench_shared_extents
gen="$BUILD/bench/bench_gen_tree"
extents="$BUILD/bench/bench_shared_extents"
[ -x "$gen" ] || die "no generator at $gen (build the target bench_gen_tree)"
((have_corvid)) || die "no corvid-seek at $CORVID"
dup_tree

# --- the file systems -------------------------------------------------------------------------
# loop_fs TYPE MOUNT: a TYPE file system on a sparse loop file MOUNT.img, mounted on MOUNT, large
# enough for two copies of the tree. False when it cannot be made or mounted.
mounted=()
cleanup() {
    local m
    for m in "${mounted[@]}"; do
        umount "$m" 2>/dev/null || umount -l "$m"
        rm -f "$m.img"
    done
}
trap cleanup EXIT
loop_fs() {
    local type=$1 mount=$2 tree_kb
    [ "$(id -u)" = 0 ] || return 1
    tree_kb="$(du -sk "$TREE" | cut -f1)"
    truncate -s "$((tree_kb * 3 + 1048576))K" "$mount.img"
    case $type in
        xfs) mkfs.xfs -q -f -m reflink=1 "$mount.img" ;;
        ext4) mkfs.ext4 -q -F "$mount.img" ;;
    esac
    mkdir -p "$mount"
    mount -o loop "$mount.img" "$mount" || { rm -f "$mount.img"; return 1; }
    mounted+=("$mount")
}
WORK="$EXT4_MOUNT/copies"
if ! loop_fs ext4 "$EXT4_MOUNT"; then
    say "warning: no loop file system here (needs root): hard links beside the tree, where df sees other writers too"
    WORK="$DATA/reclaim"
fi
reflink=0
if [ "${REFLINK:-1}" != 0 ]; then
    if loop_fs xfs "$XFS_MOUNT"; then
        reflink=1
    else
        say "warning: no XFS loop file system here (needs root and a loop mount): hard links only"
    fi
fi

# --- machine, commit ---------------------------------------------------------------------------
machine_facts
say "== corvid-seek dups actions benchmark, $(date -u '+%Y-%m-%d %H:%M UTC')"
say "machine: $(nproc) cores, ${cpu:-unknown CPU}, $mem RAM, Linux $(uname -r)"
say "commit:  $commit (corvid-seek build type: $build_type)"
say "tree:    $TREE, $tree_bytes bytes, seed $SEED; files: $(sed -n 's/^files: //p' "$stamp")"
say "         $(sed -n 's/^duplicate groups planted: /duplicate groups planted: /p' "$stamp")"
say "work:    A and B, two copies of the tree, written again before every run (cp --reflink=never;"
say "         the copies stay in the page cache): hard links in $WORK ($(stat -f -c %T "$(dirname "$WORK")")),"
say "         shared storage in $XFS_MOUNT/copies (xfs, reflink=1)$( ((reflink)) || echo ': skipped')"
say "peers:   $(jdupes --version | sed -n 1p); $(rdfind -v); $(duperemove --version 2>&1 | sed -n 1p)"
if pgrep -x 'ninja|make|cc1plus|ld' >/dev/null 2>&1; then
    say "warning: a build is running on this machine; the figures will be noisy"
fi
say "load:    $(cut -d' ' -f1-3 /proc/loadavg)"

# fresh_copy FOLDER: FOLDER/A and FOLDER/B, real copies of the tree (never sharing storage).
fresh_copy() {
    rm -rf -- "$1"
    mkdir -p "$1"
    cp -a --reflink=never "$TREE" "$1/A"
    cp -a --reflink=never "$TREE" "$1/B"
    sync -f "$1"
}

used_bytes() { df -B1 --output=used "$1" | tail -n 1 | tr -d ' '; }

# The sets of paths (relative to FOLDER) that share one file: one line per set, its paths sorted
# and joined by a unit separator, the lines sorted.
us=$'\x1f'
linked_sets() {
    find "$1" -type f -links +1 -printf '%i\t%P\n' | LC_ALL=C sort -t$'\t' -k1,1n -k2,2 |
        awk -F'\t' -v us="$us" '$1 != last { if (NR > 1) printf "\n"; printf "%s", $2; last = $1; next }
                                 { printf "%s%s", us, $2 } END { if (NR > 0) printf "\n" }' | LC_ALL=C sort
}
# The sets of paths that share all their storage, as bench_shared_extents tells.
shared_sets() {
    "$extents" "$1" | awk -F'\t' -v root="$1/" '$1 != "-" { sub("^" root, "", $2); print $1 "\t" $2 }' |
        LC_ALL=C sort -t$'\t' -k1,1 -k2,2 |
        awk -F'\t' -v us="$us" '$1 != last { if (n > 1) print set; set = $2; n = 1; last = $1; next }
                                 { set = set us $2; n++ } END { if (n > 1) print set }' | LC_ALL=C sort
}

# check NAME FOLDER SETS COMMAND...: one run on a fresh copy; the df figures and the sets linked.
check() {
    local name=$1 folder=$2 sets=$3
    shift 3
    fresh_copy "$folder"
    local before after rc=0
    before="$(used_bytes "$folder")"
    "$@" >"$results/$name.out" 2>"$results/$name.err" || rc=$?
    sync -f "$folder"
    after="$(used_bytes "$folder")"
    "$sets" "$folder" >"$results/$name.sets"
    say "  $(printf "%-${NAME_WIDTH}s" "$name") status $rc; df used $before -> $after bytes ($((before - after)) freed);" \
        "$(wc -l <"$results/$name.sets") sets, $(tr "$us" '\n' <"$results/$name.sets" | grep -c . || true) files linked"
}

disagreements=0
same_sets() {
    local a=$1 b=$2 only_a only_b
    only_a="$(LC_ALL=C comm -23 "$results/$a.sets" "$results/$b.sets" | wc -l)"
    only_b="$(LC_ALL=C comm -13 "$results/$a.sets" "$results/$b.sets" | wc -l)"
    if ((only_a == 0 && only_b == 0)); then
        say "  $a = $b: the same files linked"
        return 0
    fi
    disagreements=$((disagreements + 1))
    say "  $a != $b: sets only in $a: $only_a, only in $b: $only_b"
    LC_ALL=C comm -23 "$results/$a.sets" "$results/$b.sets" | sed -n '1,3p' | tr "$us" ' ' | sed "s|^|    only in $a: |"
    LC_ALL=C comm -13 "$results/$a.sets" "$results/$b.sets" | sed -n '1,3p' | tr "$us" ' ' | sed "s|^|    only in $b: |"
}

# covered A B WHY: every set B linked, A linked too (B links fewer files, for the reason given).
covered() {
    local a=$1 b=$2 why=$3 only_b
    only_b="$(LC_ALL=C comm -13 "$results/$a.sets" "$results/$b.sets" | wc -l)"
    if ((only_b == 0)); then
        say "  every set $b linked, $a linked too; $(LC_ALL=C comm -23 "$results/$a.sets" "$results/$b.sets" | wc -l) more sets $a only ($why)"
        return 0
    fi
    same_sets "$a" "$b"
}

# time_fresh NAME FOLDER COMMAND...: RUNS runs, each on a fresh copy (not timed); the median.
time_fresh() {
    local name=$1 med min max
    fresh_folder=$2
    shift 2
    read -r med min max < <(timed_runs fresh_copy_for_run "$@")
    medians[$name]=$med
    printf "  %-${NAME_WIDTH}s %8.3f s  (%.3f .. %.3f)   %s\n" "$name" "$med" "$min" "$max" "$(quote_cmd "$@")"
}
fresh_copy_for_run() { fresh_copy "$fresh_folder"; }

NAME_WIDTH=16
# Empty files are left out by all: jdupes, rdfind and duperemove skip them.
hl_corvid=("$CORVID" dups --no-zero --hardlink --keep first-in "$WORK/A" "$WORK")
hl_jdupes=(jdupes -q -r -L "$WORK/A" "$WORK/B")
hl_rdfind=(rdfind -makehardlinks true -makeresultsfile false "$WORK/A" "$WORK/B")
rl_corvid=("$CORVID" dups --no-zero --reflink --keep first-in "$XFS_MOUNT/copies/A" "$XFS_MOUNT/copies")
rl_duperemove=(duperemove -q -dr "$XFS_MOUNT/copies")
rl_jdupes=(jdupes -q -r -B "$XFS_MOUNT/copies/A" "$XFS_MOUNT/copies/B")

say
say "hard links: one run each on a fresh copy ($(du -sb "$TREE" | cut -f1) bytes twice):"
check corvid-hardlink "$WORK" linked_sets "${hl_corvid[@]}"
say "  corvid said: $(tail -n 1 "$results/corvid-hardlink.err")"
check jdupes-L "$WORK" linked_sets "${hl_jdupes[@]}"
check rdfind "$WORK" linked_sets "${hl_rdfind[@]}"
same_sets corvid-hardlink jdupes-L
same_sets corvid-hardlink rdfind
if ((reflink)); then
    say
    say "shared storage on XFS: one run each on a fresh copy:"
    check corvid-reflink "$XFS_MOUNT/copies" shared_sets "${rl_corvid[@]}"
    say "  corvid said: $(tail -n 1 "$results/corvid-reflink.err")"
    check duperemove "$XFS_MOUNT/copies" shared_sets "${rl_duperemove[@]}"
    check jdupes-B "$XFS_MOUNT/copies" shared_sets "${rl_jdupes[@]}"
    covered corvid-reflink duperemove "duperemove shares blocks of 128 KiB: a smaller file, or a file's tail, stays"
    same_sets corvid-reflink jdupes-B
fi
if ((disagreements)) && [ "${STRICT:-0}" = 1 ]; then
    die "the linked files differ ($disagreements comparisons); STRICT=1: not timing"
fi

say
say "timing, $RUNS runs each after the run above, each on a fresh copy (the copy is not timed); median (fastest .. slowest):"
time_fresh corvid-hardlink "$WORK" "${hl_corvid[@]}"
time_fresh jdupes-L "$WORK" "${hl_jdupes[@]}"
time_fresh rdfind "$WORK" "${hl_rdfind[@]}"
if ((reflink)); then
    time_fresh corvid-reflink "$XFS_MOUNT/copies" "${rl_corvid[@]}"
    time_fresh duperemove "$XFS_MOUNT/copies" "${rl_duperemove[@]}"
    time_fresh jdupes-B "$XFS_MOUNT/copies" "${rl_jdupes[@]}"
fi
rm -rf -- "$WORK"

# The fastest of the peers named.
fastest() { printf '%s\n' "$@" | while read -r p; do echo "${medians[$p]} $p"; done | sort -g | sed -n '1s/.* //p'; }

say
say "ratios (corvid time / peer time; below 1 means corvid-seek is faster; the target is 0.6 of the fastest):"
say "  hard links:     corvid/jdupes-L $(ratio corvid-hardlink jdupes-L)   corvid/rdfind $(ratio corvid-hardlink rdfind)   corvid/fastest ($(fastest jdupes-L rdfind)) $(ratio corvid-hardlink "$(fastest jdupes-L rdfind)")"
if ((reflink)); then
    say "  shared storage: corvid/duperemove $(ratio corvid-reflink duperemove)   corvid/jdupes-B $(ratio corvid-reflink jdupes-B)   corvid/fastest ($(fastest duperemove jdupes-B)) $(ratio corvid-reflink "$(fastest duperemove jdupes-B)")"
fi

if ((disagreements)); then
    say "WARNING: the linked files differed in $disagreements comparison(s); see above"
    exit 3
fi
