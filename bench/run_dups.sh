#!/usr/bin/env bash
# Times `corvid-seek dups` against jdupes, fdupes and rmlint on one generated tree with known
# duplicate groups and many same-size files that differ, with a warm page cache, after checking
# that all of them find the same groups. Also measures FileCrc32 on a large cached file. Prints the
# machine, the commit, the medians and the ratios; see bench/README.md.
#
# Settings (environment): BUILD, CORVID, RUNS, DATA, FILES, FOLDERS, BYTES, SEED, DUP_GROUPS,
# SAME_SIZE_SETS, CRC_BYTES, SKIP_BUILD=1, STRICT=1, HYPERFINE=0, BUSY=0 (no round with one core busy).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=bench/common.sh
source "$here/common.sh"
bench_start dups 5
CRC_BYTES="${CRC_BYTES:-1073741824}"

dup_tree_settings

# --- peers -------------------------------------------------------------------------------------
install_peers jdupes=jdupes fdupes=fdupes rmlint=rmlint xargs=findutils

# --- build -------------------------------------------------------------------------------------
build_targets bench_gen_tree bench_file_crc32
gen="$BUILD/bench/bench_gen_tree"
crcbench="$BUILD/bench/bench_file_crc32"
[ -x "$gen" ] || die "no generator at $gen (build the target bench_gen_tree)"

# --- data --------------------------------------------------------------------------------------
dup_tree

# --- machine, commit, cache --------------------------------------------------------------------
machine_facts

say "== corvid-seek dups benchmark, $(date -u '+%Y-%m-%d %H:%M UTC')"
say "machine: $(nproc) cores, ${cpu:-unknown CPU}, $mem RAM, Linux $(uname -r), tree on $(stat -f -c %T "$TREE")"
say "commit:  $commit (corvid-seek build type: $build_type)"
say "tree:    $TREE, $tree_bytes bytes on disk, seed $SEED"
say "         files: $(sed -n 's/^files: //p' "$stamp"); folders: $(sed -n 's/^folders: //p' "$stamp")"
say "         $(sed -n 's/^duplicate groups planted: /duplicate groups planted: /p' "$stamp")"
say "         $(sed -n 's/^same-size sets: /same-size sets: /p' "$stamp")"
say "corvid:  $CORVID"
say "peers:   $(jdupes --version | sed -n 1p); $(fdupes --version | sed -n 1p); $(rmlint --version 2>&1 | sed -n 1p)"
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
# Every peer as it is usually run for this job. jdupes leaves empty files out (-z would take them);
# fdupes takes them; rmlint counts them as another kind of lint, so -T df asks for duplicates only,
# and --hidden takes hidden files as the others do. -q / -o fdupes: groups only, on stdout.
dups_corvid=("$CORVID" dups "$TREE")
dups_jdupes=(jdupes -r "$TREE")
dups_fdupes=(fdupes -q -r "$TREE")
dups_rmlint=(rmlint -T df --hidden -o fdupes "$TREE")

# Runs a command and keeps its groups in $results/NAME: one line per group, its paths sorted and
# joined by a unit separator (0x1F), the lines sorted; groups of empty files are left out, since
# the tools disagree on whether those count. corvid-seek's lines carry "<bytes> <crc> " first.
us=$'\x1f'
list_groups() {
    local name=$1
    shift
    local rc=0
    "$@" >"$results/$name.raw" 2>"$results/$name.err" || rc=$?
    if ((rc != 0)); then
        say "error: $name failed with status $rc: $(head -n 3 "$results/$name.err")"
        return 1
    fi
    awk -v strip="$([ "$name" = corvid ] && echo 1 || echo 0)" '
        BEGIN { g = 0; open_group = 0 }
        /^$/ { if (open_group) { g++; open_group = 0 } next }
        /^No duplicates found/ { next }
        { line = $0; if (strip) sub(/^[0-9]+ [0-9]+ /, "", line); printf "%d\t%s\n", g, line; open_group = 1 }
    ' "$results/$name.raw" | LC_ALL=C sort -t$'\t' -k1,1n -k2,2 |
        awk -F'\t' -v us="$us" '
            NR == 1 || $1 != last { if (NR > 1) printf "\n"; printf "%s", $2; last = $1; next }
            { printf "%s%s", us, $2 }
            END { if (NR > 0) printf "\n" }
        ' >"$results/$name.groups.all"
    # The size of each group's first file, to leave out the groups of empty files.
    cut -d"$us" -f1 "$results/$name.groups.all" | tr '\n' '\0' | xargs -0 -r stat -c %s >"$results/$name.sizes"
    paste -d'\t' "$results/$name.sizes" "$results/$name.groups.all" | awk -F'\t' '$1 != 0' | cut -f2- |
        LC_ALL=C sort >"$results/$name"
}

# "G groups, F files"
count() { printf '%s groups, %s files' "$(wc -l <"$1")" "$(tr "$us" '\n' <"$1" | grep -c .)"; }

disagreements=0
compare() {
    local a=$1 b=$2 only_a only_b
    only_a="$(LC_ALL=C comm -23 "$results/$a" "$results/$b" | wc -l)"
    only_b="$(LC_ALL=C comm -13 "$results/$a" "$results/$b" | wc -l)"
    if ((only_a == 0 && only_b == 0)); then
        say "  $a = $b: $(count "$results/$a"), the same groups"
        return 0
    fi
    disagreements=$((disagreements + 1))
    say "  $a != $b: $(count "$results/$a") vs $(count "$results/$b"); groups only in $a: $only_a, only in $b: $only_b"
    LC_ALL=C comm -23 "$results/$a" "$results/$b" | sed -n '1,3p' | tr "$us" ' ' | sed "s|^|    only in $a: |"
    LC_ALL=C comm -13 "$results/$a" "$results/$b" | sed -n '1,3p' | tr "$us" ' ' | sed "s|^|    only in $b: |"
}

say
say "answers (groups kept in $results; groups of empty files left out):"
list_groups jdupes "${dups_jdupes[@]}"
list_groups fdupes "${dups_fdupes[@]}"
list_groups rmlint "${dups_rmlint[@]}"
if ((have_corvid)); then
    list_groups corvid "${dups_corvid[@]}"
    say "  corvid said: $(tr '\n' ' ' <"$results/corvid.err")"
    say "  corvid's group of empty files: $(($(wc -l <"$results/corvid.groups.all") - $(wc -l <"$results/corvid"))) group, $(grep -c '^0 0 ' "$results/corvid.raw" || true) files"
    compare corvid jdupes
    compare corvid fdupes
    compare corvid rmlint
fi
compare jdupes fdupes
compare jdupes rmlint
if ((disagreements)) && [ "${STRICT:-0}" = 1 ]; then
    die "the answers differ ($disagreements comparisons); STRICT=1: not timing"
fi

# --- timing ------------------------------------------------------------------------------------
NAME_WIDTH=14

time_round() {
    local sfx=$1
    ((have_corvid)) && time_cmd "corvid$sfx" "${dups_corvid[@]}"
    time_cmd "jdupes$sfx" "${dups_jdupes[@]}"
    time_cmd "fdupes$sfx" "${dups_fdupes[@]}"
    time_cmd "rmlint$sfx" "${dups_rmlint[@]}"
}
ratios() {
    local sfx=$1
    say "  corvid/jdupes $(ratio "corvid$sfx" "jdupes$sfx")   corvid/fdupes $(ratio "corvid$sfx" "fdupes$sfx")   corvid/rmlint $(ratio "corvid$sfx" "rmlint$sfx")"
}

time_rounds

say
if ((have_corvid)); then
    say "ratios (corvid time / peer time; below 1 means corvid-seek is faster):"
    print_rounds
else
    say "ratios: none (no corvid-seek binary)"
fi

# --- FileCrc32 on one large cached file --------------------------------------------------------
if [ -x "$crcbench" ]; then
    say
    say "FileCrc32 on one cached file:"
    "$crcbench" --file "$DATA/crc32-1g.bin" --size "$CRC_BYTES" --runs "$RUNS" | sed 's/^/  /'
fi

if ((disagreements)); then
    say "WARNING: the answers differed in $disagreements comparison(s); see \"answers\" above"
    exit 3
fi
