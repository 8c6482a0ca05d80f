#!/usr/bin/env bash
# Times `corvid-seek find` against find and fd (name search) and grep and ripgrep (content search)
# on one generated tree with a warm page cache, after checking that all of them give the same
# answers. Prints the machine, the commit, the medians and the ratios; see bench/README.md.
#
# Settings (environment): BUILD, CORVID, RUNS, DATA, FILES, FOLDERS, BYTES, SEED, PHRASE, MASK,
# SKIP_BUILD=1, STRICT=1, HYPERFINE=0, BUSY=0 (no round with one core busy), COLD=1 (caches dropped
# before every run) or COLD=loop (the name search on a loop file system mounted again before every run).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=bench/common.sh
source "$here/common.sh"
bench_start find 5
DATA="${DATA:-$here/data}"
FILES="${FILES:-100000}"
FOLDERS="${FOLDERS:-10000}"
BYTES="${BYTES:-1G}"
SEED="${SEED:-1}"
PHRASE="${PHRASE:-corvid phrase marker}"
MASK="${MASK:-*.txt}"
TREE="$DATA/tree"
stamp="$DATA/tree.summary"  # written only after a complete generation

# --- peers -------------------------------------------------------------------------------------
# command -> Debian package
install_peers fdfind=fd-find rg=ripgrep find=findutils grep=grep xargs=findutils

# --- build -------------------------------------------------------------------------------------
build_targets bench_gen_tree
gen="$BUILD/bench/bench_gen_tree"
[ -x "$gen" ] || die "no generator at $gen (build the target bench_gen_tree)"

# --- data --------------------------------------------------------------------------------------
generated_tree "settings: files=$FILES folders=$FOLDERS bytes=$BYTES seed=$SEED phrase=$PHRASE generator=$(generator_sum)" \
    --root "$TREE" --files "$FILES" --folders "$FOLDERS" --bytes "$BYTES" --seed "$SEED" --phrase "$PHRASE"

# --- machine, commit, cache --------------------------------------------------------------------
machine_facts

say "== corvid-seek find benchmark, $(date -u '+%Y-%m-%d %H:%M UTC')"
say "machine: $(nproc) cores, ${cpu:-unknown CPU}, $mem RAM, Linux $(uname -r), tree on $(stat -f -c %T "$TREE")"
say "commit:  $commit (corvid-seek build type: $build_type)"
say "tree:    $TREE, $tree_bytes bytes on disk, seed $SEED"
say "         files: $(sed -n 's/^files: //p' "$stamp"); folders: $(sed -n 's/^folders: //p' "$stamp")"
say "corvid:  $CORVID"
# shellcheck disable=SC2185 # GNU find needs no path for --version
say "peers:   $(find --version | sed -n 1p); $(fdfind --version); $(grep --version | sed -n 1p); $(rg --version | sed -n 1p)"
if pgrep -x 'ninja|make|cc1plus|ld' >/dev/null 2>&1; then
    say "warning: a build is running on this machine; the figures will be noisy"
fi

# Every file read once, so that each timed run finds the tree in the page cache.
find "$TREE" -type f -print0 | xargs -0 cat >/dev/null
avail_kb="$(awk '/^MemAvailable/ { print $2 }' /proc/meminfo)"
if ((avail_kb * 1024 > tree_bytes * 2)); then
    say "cache:   warm (tree read once before the checks; every timed command also has a warm-up run; $((avail_kb / 1024)) MiB available)"
else
    say "cache:   warm, but the tree may not stay cached: only $((avail_kb / 1024)) MiB available"
fi
say "load:    $(cut -d' ' -f1-3 /proc/loadavg)"

# --- answers -----------------------------------------------------------------------------------
name_corvid=("$CORVID" find --all --name "$MASK" "$TREE")
name_find=(find "$TREE" -iname "$MASK")
name_fd=(fdfind -u -i -g "$MASK" "$TREE")
text_corvid=("$CORVID" find --all --contains "$PHRASE" "$TREE")
text_grep=(grep -rlFi -- "$PHRASE" "$TREE")
text_rg=(rg -l -F -i -uuu -- "$PHRASE" "$TREE")

# Runs a command, keeps its output as sorted full paths without trailing "/" in $results/NAME.
# grep and rg exit 1 when nothing matched: only a status above 1 is a failure.
list() {
    local name=$1
    shift
    local rc=0
    "$@" >"$results/$name.raw" 2>"$results/$name.err" || rc=$?
    if ((rc > 1)); then
        say "error: $name failed with status $rc: $(head -n 3 "$results/$name.err")"
        return 1
    fi
    sed 's:/*$::' "$results/$name.raw" | LC_ALL=C sort >"$results/$name"
}

disagreements=0
# Compares two sorted lists; prints the counts and a few examples of each side's extras.
compare() {
    local a=$1 b=$2
    local dups only_a only_b
    dups="$(uniq -d "$results/$a" | wc -l)"
    only_a="$(LC_ALL=C comm -23 <(LC_ALL=C sort -u "$results/$a") <(LC_ALL=C sort -u "$results/$b") | wc -l)"
    only_b="$(LC_ALL=C comm -13 <(LC_ALL=C sort -u "$results/$a") <(LC_ALL=C sort -u "$results/$b") | wc -l)"
    if ((dups == 0 && only_a == 0 && only_b == 0)); then
        say "  $a = $b: $(wc -l <"$results/$a") paths, same set"
        return 0
    fi
    disagreements=$((disagreements + 1))
    say "  $a != $b: $(wc -l <"$results/$a") vs $(wc -l <"$results/$b") paths; only in $a: $only_a, only in $b: $only_b, printed twice by $a: $dups"
    LC_ALL=C comm -23 <(LC_ALL=C sort -u "$results/$a") <(LC_ALL=C sort -u "$results/$b") | sed -n '1,5p' | sed "s|^|    only in $a: |"
    LC_ALL=C comm -13 <(LC_ALL=C sort -u "$results/$a") <(LC_ALL=C sort -u "$results/$b") | sed -n '1,5p' | sed "s|^|    only in $b: |"
    uniq -d "$results/$a" | sed -n '1,3p' | sed "s|^|    twice in $a: |"
}

say
say "answers (lists kept in $results):"
say "  generator: $(sed -n 's/^names matching \*\.txt: //p' "$stamp") names match *.txt; $(sed -n 's/^files with the phrase: //p' "$stamp") files hold the phrase"
list find-name "${name_find[@]}"
list fd-name "${name_fd[@]}"
list grep-text "${text_grep[@]}"
list rg-text "${text_rg[@]}"
if ((have_corvid)); then
    list corvid-name "${name_corvid[@]}"
    list corvid-text "${text_corvid[@]}"
    say "  corvid name search said: $(tail -n 1 "$results/corvid-name.err")"
    say "  corvid text search said: $(tail -n 1 "$results/corvid-text.err")"
    say "  folders in the tree (with its root): $(find "$TREE" -type d | wc -l)"
    compare corvid-name find-name
    compare corvid-name fd-name
    compare corvid-text grep-text
    compare corvid-text rg-text
fi
compare fd-name find-name
compare rg-text grep-text
if ((disagreements)) && [ "${STRICT:-0}" = 1 ]; then
    die "the answers differ ($disagreements comparisons); STRICT=1: not timing"
fi

# --- timing ------------------------------------------------------------------------------------

# Every command timed in one round; the names carry the round's suffix.
time_round() {
    local sfx=$1
    say " name search, mask $MASK:"
    ((have_corvid)) && time_cmd "corvid-name$sfx" "${name_corvid[@]}"
    time_cmd "fd-name$sfx" "${name_fd[@]}"
    time_cmd "find-name$sfx" "${name_find[@]}"
    say " content search, phrase \"$PHRASE\" (any letter case):"
    ((have_corvid)) && time_cmd "corvid-text$sfx" "${text_corvid[@]}"
    ((have_corvid)) && time_cmd "corvid-text-1$sfx" "${text_corvid[@]:0:2}" --threads 1 "${text_corvid[@]:2}"
    time_cmd "rg-text$sfx" "${text_rg[@]}"
    time_cmd "grep-text$sfx" "${text_grep[@]}"
}
ratios() {
    local sfx=$1
    say "  name search:    corvid/fd $(ratio "corvid-name$sfx" "fd-name$sfx")   corvid/find $(ratio "corvid-name$sfx" "find-name$sfx")"
    say "  content search: corvid/rg $(ratio "corvid-text$sfx" "rg-text$sfx")   corvid/grep $(ratio "corvid-text$sfx" "grep-text$sfx")   one reader/all readers $(ratio "corvid-text-1$sfx" "corvid-text$sfx")"
}

NAME_WIDTH=20
time_rounds

# COLD=loop: the name search once more on a copy of the tree that is read from the disk in every run,
# without dropping the machine's caches (see cold_loop_start).
cold_loop=0
if [ "${COLD:-0}" = loop ]; then
    say
    if cold_loop_allowed; then
        cold_loop_start "$TREE"
        cold_loop=1
        say "timing, cold: a copy of the tree on ext4 in a loop file with direct I/O, mounted again before every run, no warm-up:"
        cold_corvid=("$CORVID" find --all --name "$MASK" "$cold_tree")
        cold_fd=(fdfind -u -i -g "$MASK" "$cold_tree")
        cold_find=(find "$cold_tree" -iname "$MASK")
        list fd-name-cold "${cold_fd[@]}"
        list find-name-cold "${cold_find[@]}"
        ((have_corvid)) && list corvid-name-cold "${cold_corvid[@]}" && compare corvid-name-cold fd-name-cold
        compare fd-name-cold find-name-cold
        say " name search, mask $MASK:"
        ((have_corvid)) && time_cmd corvid-name-cold "${cold_corvid[@]}"
        time_cmd fd-name-cold "${cold_fd[@]}"
        time_cmd find-name-cold "${cold_find[@]}"
        cold_loop_stop
    else
        say "timing, cold on a loop file system: skipped (needs root, losetup and mkfs.ext4)"
    fi
fi

say
if ((have_corvid)); then
    say "ratios (corvid time / peer time; below 1 means corvid-seek is faster):"
    print_rounds
    if ((cold_loop)); then
        say " cold (a loop file system mounted again before every run):"
        say "  name search:    corvid/fd $(ratio corvid-name-cold fd-name-cold)   corvid/find $(ratio corvid-name-cold find-name-cold)"
    fi
else
    say "ratios: none (no corvid-seek binary)"
fi
if ((disagreements)); then
    say "WARNING: the answers differed in $disagreements comparison(s); see \"answers\" above"
    exit 3
fi
