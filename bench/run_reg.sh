#!/usr/bin/env bash
# Times the registry search on a generated prefix of a million keys and, where Wine is installed, on
# a real prefix that `wineboot` makes in a temporary folder: parsing (MB/s, from memory), a key-name,
# a value-name and a data search in one process (the page's way: parse once, then search), the memory
# of key searches whose hits are kept as the page keeps them, the loader's first and second load, the
# same three searches through `corvid-seek reg` (which reads the files on every run), and a key search
# through the command beside `grep -c` of the same text on the same system.reg: time, CPU time and
# peak resident memory, and their ratios. See bench/README.md.
#
# Settings (environment): BUILD, CORVID, RUNS, DATA, KEYS, SEED, SKIP_BUILD=1, HYPERFINE=0,
# WINE_PREFIX=0 (skip the real prefix).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=bench/common.sh
source "$here/common.sh"
bench_start reg 5
DATA="${DATA:-$here/data}"
KEYS="${KEYS:-1000000}"
SEED="${SEED:-1}"
PREFIX="$DATA/reg-prefix"
stamp="$DATA/reg-prefix.summary"

TREE="$PREFIX"

# --- build -------------------------------------------------------------------------------------
targets=(bench_gen_reg bench_reg)
[ -n "$corvid_given" ] || targets+=(corvid-seek)
if [ "${SKIP_BUILD:-0}" != 1 ]; then
    if [ ! -f "$BUILD/CMakeCache.txt" ]; then
        generator=()
        command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
        cmake -S "$src" -B "$BUILD" "${generator[@]}" -DCORVID_BUILD_BENCH=ON
    fi
    cmake --build "$BUILD" --target "${targets[@]}"
fi
gen="$BUILD/bench/bench_gen_reg"
tool="$BUILD/bench/bench_reg"
[ -x "$gen" ] && [ -x "$tool" ] || die "no bench_gen_reg or bench_reg in $BUILD/bench (configure with -DCORVID_BUILD_BENCH=ON)"
[ -x "$CORVID" ] || die "no corvid-seek at $CORVID"

# --- data --------------------------------------------------------------------------------------
wanted="settings: keys=$KEYS seed=$SEED generator=$(cksum <"$here/gen_reg.cpp" | cut -d' ' -f1)"
mkdir -p "$DATA"
if [ ! -f "$stamp" ] || [ "$(head -n 1 "$stamp")" != "$wanted" ]; then
    say "generating the prefix (once): $gen $PREFIX $KEYS $SEED"
    rm -f "$stamp"
    summary="$("$gen" "$PREFIX" "$KEYS" "$SEED" 2>&1)"
    printf '%s\n%s\n' "$wanted" "$summary" >"$stamp"
fi
TREE="$(cd "$PREFIX" && pwd -P)"

machine_facts
say "== corvid-seek reg benchmark, $(date -u '+%Y-%m-%d %H:%M UTC')"
say "machine: $(nproc) cores, ${cpu:-unknown CPU}, $mem RAM, Linux $(uname -r)"
say "commit:  $commit (corvid-seek build type: $build_type)"
say "load:    $(cut -d' ' -f1-3 /proc/loadavg)"
if pgrep -x 'ninja|make|cc1plus|ld|reg_file_fuzz' >/dev/null 2>&1; then
    say "warning: a build or fuzzer is running on this machine; the figures will be noisy"
fi

# One prefix: the in-process figures, a check that the command finds what the page finds, and
# the command's timings. Files are read once first so the page cache is warm.
bench_prefix() {
    local label=$1 prefix=$2 key=$3 value=$4 data=$5
    cat "$prefix"/*.reg >/dev/null
    say ""
    say "-- $label: $prefix ($(du -cb "$prefix"/*.reg | tail -1 | cut -f1) bytes of .reg files)"
    "$tool" "$prefix" "$RUNS" | sed 's/^/  /'
    # The page's memory: each kept search in a process of its own, so its peak is its own.
    "$tool" --keep "$prefix" '' | sed 's/^/  /'
    "$tool" --keep "$prefix" "$key" | sed 's/^/  /'
    local -A args=([key]="$key" [value]="--value $value" [data]="--data $data")
    local kind
    for kind in key value data; do
        # shellcheck disable=SC2086 # the option and its text are two words
        local n
        n="$("$CORVID" reg --prefix "$prefix" --hive HKLM ${args[$kind]} 2>/dev/null | wc -l)"
        say "  corvid-seek reg --hive HKLM ${args[$kind]}: $n records"
    done
    say "  timings through the command (each run reads and parses the files):"
    NAME_WIDTH=20
    time_cmd "$label-key" "$CORVID" reg --prefix "$prefix" --hive HKLM "$key"
    time_cmd "$label-value" "$CORVID" reg --prefix "$prefix" --hive HKLM --value "$value"
    time_cmd "$label-data" "$CORVID" reg --prefix "$prefix" --hive HKLM --data "$data"
    beside_grep "$label" "$prefix" "$key"
}

# peak_and_cpu COMMAND...: "PEAK_KB CPU_SECONDS" of one run (GNU time), the output thrown away.
peak_and_cpu() {
    { /usr/bin/time -f '%M %U %S' "$@" 2>&1 >/dev/null || true; } | tail -n 1 |
        awk '{ printf "%d %.3f\n", $1, $2 + $3 }'
}

# The key search through the command beside grep reading the same file: wall time (median), CPU time
# and peak memory (median of RUNS single runs), and the ratios.
beside_grep() {
    local label=$1 prefix=$2 key=$3 file="$2/system.reg"
    say "  a key search beside grep on the same system.reg ($(du -b "$file" | cut -f1) bytes):"
    # grep reads no further than the first matching line when its output goes to /dev/null, as the
    # timings' does: it writes into a pipe here. It answers 1 when no line holds the text: no failure.
    local grep_cmd=(sh -c 'grep -c -- "$0" "$1" | cat; exit 0' "$key" "$file")
    local grep_i_cmd=(sh -c 'grep -ci -- "$0" "$1" | cat; exit 0' "$key" "$file")
    time_cmd "$label-grep" "${grep_cmd[@]}"
    time_cmd "$label-grep-i" "${grep_i_cmd[@]}"
    time_cmd "$label-corvid" "$CORVID" reg --prefix "$prefix" --hive HKLM "$key"
    if [ ! -x /usr/bin/time ]; then
        say "  (no /usr/bin/time: no CPU time or peak memory; Debian: apt install time)"
        return
    fi
    local who kb cpu
    declare -A peak cpus
    for who in grep corvid; do
        local runs=()
        for ((i = 0; i < RUNS; i++)); do
            if [ "$who" = grep ]; then
                runs+=("$(peak_and_cpu "${grep_cmd[@]}")")
            else
                runs+=("$(peak_and_cpu "$CORVID" reg --prefix "$prefix" --hive HKLM "$key")")
            fi
        done
        kb="$(printf '%s\n' "${runs[@]}" | cut -d' ' -f1 | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')"
        cpu="$(printf '%s\n' "${runs[@]}" | cut -d' ' -f2 | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')"
        peak[$who]=$kb
        cpus[$who]=$cpu
        say "  $(printf '%-8s' "$who") peak resident $(awk -v k="$kb" 'BEGIN { printf "%.1f MB", k / 1024 }'), CPU $cpu s (medians of $RUNS runs)"
    done
    say "  ratios corvid/grep: time $(ratio "$label-corvid" "$label-grep") (grep -ci: $(ratio "$label-corvid" "$label-grep-i")), CPU $(awk -v a="${cpus[corvid]}" -v b="${cpus[grep]}" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'); peak resident memory / file size $(awk -v k="${peak[corvid]}" -v f="$(du -b "$file" | cut -f1)" 'BEGIN { printf "%.2f", k * 1024 / f }')"
}

say "timer:   $timer"
bench_prefix generated "$TREE" service path system32

# --- a real prefix made by Wine ------------------------------------------------------------------
if [ "${WINE_PREFIX:-1}" != 0 ] && command -v wineboot >/dev/null 2>&1; then
    wine_prefix="$(mktemp -d "${TMPDIR:-/tmp}/corvid-bench-wine-XXXXXX")"
    # Stop this prefix's server and remove the prefix however the script ends.
    trap 'WINEPREFIX="$wine_prefix" wineserver -k >/dev/null 2>&1 || true; rm -rf -- "$wine_prefix"' EXIT
    say ""
    say "making a Wine prefix with wineboot ($(wine --version 2>/dev/null)) in $wine_prefix"
    WINEPREFIX="$wine_prefix" WINEDEBUG=-all wineboot -i >/dev/null 2>&1 || die "wineboot failed"
    WINEPREFIX="$wine_prefix" wineserver -w  # the files are written when the server ends
    bench_prefix wine "$wine_prefix" service path system32
else
    say ""
    say "no real prefix: Wine is not installed (Debian: apt install wine) or WINE_PREFIX=0"
fi
say ""
say "report: $results/report.txt"
