#!/usr/bin/env bash
# Offline Windows registries against hivex's own export (hivexregedit, Debian's libwin-hivex-perl):
#  1. answers: a generated Windows folder (bench_gen_hive, KEYS_SMALL keys in SOFTWARE) is searched
#     through `corvid-seek reg --windows` in every mode (key names, --whole, --case, value names, data
#     as text and as a number); the same answers are worked out from `hivexregedit --export` of each
#     hive by bench/hive_answers.py, and the two lists must be equal;
#  2. cost: on a folder whose SOFTWARE hive is about 100 MB (KEYS keys), the wall time, CPU time and
#     peak resident memory of `corvid-seek reg --hive-file SOFTWARE` searches beside
#     `hivexregedit --export` and `hivexml` of the same hive.
# Prints the machine, the commit, the sizes and the figures; see bench/README.md.
#
# Settings (environment): BUILD, CORVID, RUNS, DATA, KEYS (200000), KEYS_SMALL (3000), SEED,
# SKIP_BUILD=1, HYPERFINE=0.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=bench/common.sh
source "$here/common.sh"
bench_start hive 3
DATA="${DATA:-$here/data}"
KEYS="${KEYS:-200000}"
KEYS_SMALL="${KEYS_SMALL:-3000}"
SEED="${SEED:-1}"
SMALL="$DATA/windows-small"
LARGE="$DATA/windows-$KEYS"
TREE="$LARGE"

install_peers hivexregedit=libwin-hivex-perl hivexml=libhivex-bin python3=python3 /usr/bin/time=time
if [ "${SKIP_BUILD:-0}" != 1 ]; then
    [ -f "$BUILD/CMakeCache.txt" ] || cmake -S "$src" -B "$BUILD" -G Ninja
    targets=(bench_gen_hive)
    [ -n "$corvid_given" ] || targets+=(corvid-seek)
    cmake --build "$BUILD" --target "${targets[@]}"
fi
gen="$BUILD/bench/bench_gen_hive"
[ -x "$gen" ] || die "no generator at $gen (build the target bench_gen_hive)"
[ -x "$CORVID" ] || die "no corvid-seek at $CORVID"

make_windows() { # FOLDER KEYS: written once, kept for later runs
    [ -f "$1/.complete" ] && return
    rm -rf "$1"
    "$gen" "$1" "$2" "$SEED" >/dev/null
    touch "$1/.complete"
}
mkdir -p "$DATA"
make_windows "$SMALL" "$KEYS_SMALL"
make_windows "$LARGE" "$KEYS"

machine_facts
say "== corvid-seek offline registry benchmark, $(date -u '+%Y-%m-%d %H:%M UTC')"
say "machine: $(nproc) cores, ${cpu:-unknown CPU}, $mem RAM, Linux $(uname -r)"
say "commit:  $commit (corvid-seek build type: $build_type)"
say "peers:   hivexregedit and hivexml of hivex $(dpkg-query -W -f='${Version}' libhivex0 2>/dev/null || echo '?')"
say "load:    $(cut -d' ' -f1-3 /proc/loadavg)"

config() { find "$1" -ipath '*/windows/system32/config' -type d | sed -n 1p; }

# --- 1. the same answers ------------------------------------------------------------------------
say ""
say "== answers: $SMALL (SOFTWARE $(stat -c %s "$(config "$SMALL")/SOFTWARE") bytes)"
export_of() { # FILE PREFIX
    hivexregedit --export --prefix "$2" "$1" '\'
}
small_config="$(config "$SMALL")"
user_hive="$SMALL/Users/alice/NTUSER.DAT"
# Each searched hive and the hive file it is read from. SYSTEM's CurrentControlSet is a link the
# export does not show; its own keys are compared under ControlSet001.
hives=("HKLM:HKEY_LOCAL_MACHINE\\SOFTWARE:$small_config/SOFTWARE"
    "HKLM:HKEY_LOCAL_MACHINE\\SYSTEM:$small_config/SYSTEM"
    "HKCU:HKEY_CURRENT_USER:$user_hive")
searches=("key|service" "key|config1|--whole" "key|Café" "key|VIDEO" "key|Video|--case" "key|Video1|--case --whole"
    "value|path" "value|Größe" "value|media1|--whole" "data|system32" "data|System32|--case" "data|300"
    "data|0x12c" "data|300|--whole" "data|c:\\windows\\system32|--whole" "data|c1 30 31")
failures=0
compared=0
for entry in "${hives[@]}"; do
    IFS=: read -r hive prefix file <<<"$entry"
    export_file="$results/export-${prefix//\\/_}.reg"
    export_of "$file" "$prefix" >"$export_file"
    for search in "${searches[@]}"; do
        IFS='|' read -r mode text flags <<<"$search"
        read -r -a flags <<<"$flags"
        opts=()
        [ "$mode" = key ] || opts+=("--$mode")
        opts+=("${flags[@]}")
        expected="$(python3 "$here/hive_answers.py" "$mode" "$text" "${flags[@]}" <"$export_file")"
        # Hits of the other hive files of HKLM are left out, and CurrentControlSet's (a link).
        got="$("$CORVID" reg --windows "$SMALL" --hive "$hive" --json "${opts[@]}" -- "$text" 2>/dev/null |
            python3 "$here/hive_answers.py" corvid "$mode" |
            awk -v p="$prefix" 'index($0, p) == 1 && index($0, "\\CurrentControlSet") == 0')"
        n="$(printf '%s' "$expected" | grep -c . || true)"
        compared=$((compared + 1))
        if [ "$expected" == "$got" ]; then
            printf '  same    %-40s %6d hits\n' "$prefix ${opts[*]} $text" "$n"
        else
            failures=$((failures + 1))
            printf '  DIFFER  %-40s %6d expected\n' "$prefix ${opts[*]} $text" "$n"
            diff <(printf '%s\n' "$expected") <(printf '%s\n' "$got") | head -n 6 | sed 's/^/          /'
        fi
    done
done
say "  $((compared - failures)) of $compared searches gave hivexregedit's answers"

# --- 2. the cost on a large hive -----------------------------------------------------------------
software="$(config "$LARGE")/SOFTWARE"
say ""
say "== cost: $software, $(stat -c %s "$software") bytes"
# peak WALL CPU MAXRSS_KB for one run of a command, its output thrown away
peak() {
    /usr/bin/time -f '%e %U %S %M' -o "$results/time.txt" "$@" >/dev/null 2>&1 || true
    awk '{ printf "%s %.2f %d\n", $1, $2 + $3, $4 }' "$results/time.txt"
}
printf '  %-46s %9s %9s %10s\n' "command" "wall s" "cpu s" "peak MB"
measure() { # NAME COMMAND...
    local name=$1 best="" line
    shift
    for ((i = 0; i < RUNS; i++)); do
        line="$(peak "$@")"
        if [ -z "$best" ] || awk -v a="${line%% *}" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then best=$line; fi
    done
    read -r wall cpu rss <<<"$best"
    medians[$name]=$wall
    printf '  %-46s %9.2f %9.2f %10.1f\n' "$name" "$wall" "$cpu" "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')"
}
measure "hivexregedit --export" hivexregedit --export "$software" '\'
measure "hivexml" hivexml "$software"
measure "corvid-seek reg (key names: service)" "$CORVID" reg --hive-file "$software" --hive HKLM service
measure "corvid-seek reg --value path" "$CORVID" reg --hive-file "$software" --hive HKLM --value path
measure "corvid-seek reg --data system32" "$CORVID" reg --hive-file "$software" --hive HKLM --data system32
measure "corvid-seek reg --export (every key)" "$CORVID" reg --hive-file "$software" --hive HKLM --export "$results/all.reg" ""
say "  (fastest of $RUNS runs each; corvid/hivexregedit: key names $(ratio "corvid-seek reg (key names: service)" "hivexregedit --export"), data $(ratio "corvid-seek reg --data system32" "hivexregedit --export"), export $(ratio "corvid-seek reg --export (every key)" "hivexregedit --export"))"
((failures == 0)) || exit 1
