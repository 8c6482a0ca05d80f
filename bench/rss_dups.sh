#!/usr/bin/env bash
# Peak resident memory of `corvid-seek dups` against jdupes (and fdupes when FDUPES=1) on trees of a
# million files, measured with GNU time's maximum resident set size. Prints one line per command and
# the ratio corvid/jdupes. Trees are written once into bench/data/ (git-ignored):
#   million        1,000 folders of 1,000 empty files
#   million-small  1,000 folders of 1,000 files of 7 bytes, one in fifty with a twin (all one size,
#                  so every file is read)
# Settings (environment): CORVID (default build/corvid-seek), DATA (default bench/data), FDUPES=1.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
CORVID="${CORVID:-$here/../build/corvid-seek}"
DATA="${DATA:-$here/data}"

for tool in jdupes /usr/bin/time; do
    command -v "$tool" >/dev/null 2>&1 && continue
    if [ "$(id -u)" = 0 ]; then apt-get install -y --no-install-recommends jdupes time >/dev/null; else
        echo "missing $tool: sudo apt-get install jdupes time" >&2; exit 1; fi
done
[ -x "$CORVID" ] || { echo "no corvid-seek at $CORVID (cmake --build build --target corvid-seek)" >&2; exit 1; }

make_tree() {  # name, then "empty" or "small"
    local tree="$DATA/$1" kind=$2
    [ -f "$tree.done" ] && return
    echo "writing $tree (once)"
    rm -rf "$tree" && mkdir -p "$tree"
    for d in $(seq 0 999); do
        local folder
        folder=$(printf '%s/d%04d' "$tree" "$d")
        mkdir "$folder"
        if [ "$kind" = empty ]; then
            (cd "$folder" && seq -f 'file-%06g.dat' 0 999 | xargs touch)
        else
            for f in $(seq 0 999); do
                local i=$((d * 1000 + f))
                # Files 2k and 2k+1 of each hundred's first two share their bytes.
                if ((i % 100 < 2)); then i=$((i - i % 2)); fi
                printf '%07d' "$i" >"$(printf '%s/file-%06d.dat' "$folder" "$f")"
            done
        fi
    done
    touch "$tree.done"
}

peak() {  # label, command...
    local label=$1
    shift
    local kb figure
    figure=$(mktemp)
    /usr/bin/time -f '%M' -o "$figure" "$@" >/dev/null 2>&1 || true
    kb=$(tail -n 1 "$figure")
    rm -f "$figure"
    printf '%-40s %8d KB (%6.1f MiB)\n' "$label" "$kb" "$(awk "BEGIN{print $kb / 1024}")" >&2
    echo "$kb"
}

make_tree million empty
make_tree million-small small
cd "$DATA"
echo "machine: $(nproc) cores, $(uname -r); corvid-seek: $CORVID"
for tree in million million-small; do
    echo "== $tree ($(find "$tree" -type f | wc -l) files)"
    j=$(peak "jdupes -r $tree" jdupes -r "$tree")
    c=$(peak "corvid-seek dups --no-zero $tree" "$CORVID" dups --no-zero "$tree")
    printf 'ratio corvid/jdupes (both leave out empty files): %.2f\n' "$(awk "BEGIN{print $c / $j}")"
    if [ "$tree" = million-small ] || [ "${ZERO:-0}" = 1 ]; then
        c0=$(peak "corvid-seek dups $tree" "$CORVID" dups "$tree")
        printf 'ratio corvid (empty files grouped)/jdupes: %.2f\n' "$(awk "BEGIN{print $c0 / $j}")"
    fi
    if [ "${FDUPES:-0}" = 1 ]; then peak "fdupes -r $tree" fdupes -q -r "$tree" >/dev/null; fi
done
