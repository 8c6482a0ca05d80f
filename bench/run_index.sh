#!/usr/bin/env bash
# The kept index against plocate and fd on one generated tree of about a million entries: building it
# (warm and cold) against `updatedb` with its own output file and `fd -u` listing the tree, name searches
# against `plocate`, the file sizes, resident memory, and how soon a new file is found in a watched and an
# unwatched folder. Answers are checked equal before anything is timed. See bench/README.md.
#
# Settings (environment): BUILD, CORVID, RUNS, DATA, FILES, FOLDERS, BYTES, SEED, MASKS, RESCAN,
# SKIP_BUILD=1, HYPERFINE=0, COLD=0 (no cold round).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=bench/common.sh
source "$here/common.sh"
bench_start index 5
DATA="${DATA:-$here/data}"
FILES="${FILES:-1000000}"
FOLDERS="${FOLDERS:-100000}"
BYTES="${BYTES:-256M}"
SEED="${SEED:-1}"
MASKS="${MASKS:-*.txt *invoice7*}"
RESCAN="${RESCAN:-10}"
COLD="${COLD:-1}"
TREE="$DATA/million"
stamp="$DATA/million.summary"

# The masks are words of MASKS, never file names of the current folder.
set -f

# --- peers -------------------------------------------------------------------------------------
install_peers plocate=plocate updatedb=plocate fdfind=fd-find /usr/bin/time=time

# --- build -------------------------------------------------------------------------------------
targets=(bench_gen_tree bench_index)
[ -n "$corvid_given" ] || targets+=(corvid-seek)
if [ "${SKIP_BUILD:-0}" != 1 ]; then
    [ -f "$BUILD/CMakeCache.txt" ] || cmake -S "$src" -B "$BUILD" -G Ninja
    cmake --build "$BUILD" --target "${targets[@]}"
fi
gen="$BUILD/bench/bench_gen_tree"
bench="$BUILD/bench/bench_index"

# --- data --------------------------------------------------------------------------------------
wanted="settings: files=$FILES folders=$FOLDERS bytes=$BYTES seed=$SEED generator=$(cksum <"$here/gen_tree.cpp" | cut -d' ' -f1)"
mkdir -p "$DATA"
if [ ! -f "$stamp" ] || [ "$(head -n 1 "$stamp")" != "$wanted" ]; then
    if [ -e "$TREE" ]; then
        [ -f "$DATA/million.partial" ] || die "$TREE exists but was not made by this script; remove it or set DATA"
        rm -rf -- "$TREE"
    fi
    touch "$DATA/million.partial"
    say "generating the tree (once, several minutes): $gen --root $TREE --files $FILES --folders $FOLDERS --bytes $BYTES"
    summary="$("$gen" --root "$TREE" --files "$FILES" --folders "$FOLDERS" --bytes "$BYTES" --seed "$SEED" 2>/dev/null)"
    printf '%s\n%s\n' "$wanted" "$summary" >"$stamp"
    rm -f "$DATA/million.partial"
fi
TREE="$(cd "$TREE" && pwd -P)"
index="$DATA/million.idx"
db="$DATA/million.plocate.db"
# A folder deep in the tree that the inotify budget does not reach, and the root, which it does.
deep="$(find "$TREE" -mindepth 6 -type d | sort | sed -n 1p)/"

machine_facts
say "== index benchmark, $(date -u '+%Y-%m-%d %H:%M UTC')"
say "machine: $(nproc) cores, ${cpu:-unknown CPU}, $mem RAM, Linux $(uname -r), tree on $(stat -f -c %T "$TREE")"
say "commit:  $commit (corvid-seek build type: $build_type)"
say "tree:    $TREE: $(find "$TREE" | wc -l) entries, $tree_bytes bytes"
say "peers:   $(plocate --version | sed -n 1p); $(fdfind --version)"
say "inotify: fs.inotify.max_user_watches = $(cat /proc/sys/fs/inotify/max_user_watches) (the index takes at most a quarter)"

# --- answers -----------------------------------------------------------------------------------
"$CORVID" index --file "$index" --add "$TREE" 2>"$results/build.err" || die "the index build failed: $(cat "$results/build.err")"
updatedb -U "$TREE" -o "$db" -l 0
say
say "answers (kept in $results):"
sorted() { sed 's:/*$::' | LC_ALL=C sort; }
disagreements=0
for mask in $MASKS; do
    tag="$(printf '%s' "$mask" | tr -c 'A-Za-z0-9' _)"
    "$CORVID" find --index --index-file "$index" --all --name "$mask" "$TREE" 2>/dev/null | sorted >"$results/corvid-$tag"
    plocate -d "$db" -i -b "$mask" | grep -v -x -F "$TREE" | sorted >"$results/plocate-$tag"
    find "$TREE" -mindepth 1 -iname "$mask" | sorted >"$results/find-$tag"
    for peer in plocate find; do
        if cmp -s "$results/corvid-$tag" "$results/$peer-$tag"; then
            say "  $mask: corvid = $peer: $(wc -l <"$results/corvid-$tag") paths"
        else
            disagreements=$((disagreements + 1))
            say "  $mask: corvid != $peer: $(wc -l <"$results/corvid-$tag") vs $(wc -l <"$results/$peer-$tag") paths"
            { diff "$results/corvid-$tag" "$results/$peer-$tag" || true; } | sed -n '1,6p' | sed 's/^/    /'
        fi
    done
done
fdfind -u . "$TREE" | sorted >"$results/fd-all"
"$CORVID" find --index --index-file "$index" --all "$TREE" 2>/dev/null | sorted >"$results/corvid-all"
if cmp -s "$results/corvid-all" "$results/fd-all"; then
    say "  every entry: corvid = fd -u: $(wc -l <"$results/fd-all") paths"
else
    disagreements=$((disagreements + 1))
    say "  every entry: corvid != fd -u: $(wc -l <"$results/corvid-all") vs $(wc -l <"$results/fd-all")"
fi

# --- building ----------------------------------------------------------------------------------
time_round() {
    local sfx=$1
    say " building the index of the tree (from nothing) and listing it:"
    time_cmd "corvid-build$sfx" sh -c "rm -f '$index' && '$CORVID' index --file '$index' --add '$TREE'"
    time_cmd "updatedb$sfx" updatedb -U "$TREE" -o "$db.new" -l 0
    time_cmd "fd-list$sfx" fdfind -u . "$TREE"
}
ratios() {
    local sfx=$1
    say "  build: corvid/updatedb $(ratio "corvid-build$sfx" "updatedb$sfx")   corvid/fd -u $(ratio "corvid-build$sfx" "fd-list$sfx")"
}
NAME_WIDTH=20
BUSY=0 time_rounds
rm -f "$db.new"

# --- searching ---------------------------------------------------------------------------------
say
say "name searches ($RUNS runs each):"
say " in one process (load once, then search; the window's case):"
"$bench" query "$index" "$TREE/" "$RUNS" $MASKS | sed 's/^/  /'
say " whole commands (start, load or open the database, search, print; corvid checks each path on the disk):"
for mask in $MASKS; do
    tag="$(printf '%s' "$mask" | tr -c 'A-Za-z0-9' _)"
    time_cmd "corvid-q-$tag" "$CORVID" find --index --index-file "$index" --all --name "$mask" "$TREE"
    time_cmd "plocate-q-$tag" plocate -d "$db" -i -b "$mask"
    say "  corvid/plocate: $(ratio "corvid-q-$tag" "plocate-q-$tag")"
done

# --- size and memory ---------------------------------------------------------------------------
say
say "files: index $(stat -c %s "$index") bytes, plocate database $(stat -c %s "$db") bytes (ratio $(awk -v a="$(stat -c %s "$index")" -v b="$(stat -c %s "$db")" 'BEGIN { printf "%.2f", a / b }'))"
rare="${MASKS##* }"
/usr/bin/time -f '%M' -o "$results/rss-corvid" "$CORVID" find --index --index-file "$index" --all --name "$rare" "$TREE" >/dev/null 2>&1 || true
/usr/bin/time -f '%M' -o "$results/rss-plocate" plocate -d "$db" -i -b "$rare" >/dev/null 2>&1 || true
say "peak resident memory of one search for $rare: corvid-seek $(tail -n 1 "$results/rss-corvid") KiB, plocate $(tail -n 1 "$results/rss-plocate") KiB"

# --- freshness ---------------------------------------------------------------------------------
say
say "freshness (a new file until the index holds it; rescan every $RESCAN s):"
"$bench" fresh "$index" "$TREE/" "$deep" "$RESCAN" | sed 's/^/  /'

if ((disagreements)); then
    say "WARNING: the answers differed in $disagreements comparison(s); see \"answers\" above"
    exit 3
fi
