# shellcheck shell=bash disable=SC2034,SC2154
# Shared by the benchmark scripts (sourced, not run): messages, the machine's facts, and timing
# commands with hyperfine (or a bash loop) into medians[NAME].
# The script sets `here` (its folder), sources this file and calls bench_start first; it sets TREE.

say() { printf '%s\n' "$*"; }
die() {
    say "$(basename "$0"): $*" >&2
    exit 1
}

# install_peers COMMAND=PACKAGE...: installs the Debian packages of the commands that are missing when
# run as root; otherwise stops with the apt-get line to run.
install_peers() {
    local pair missing=()
    for pair in "$@"; do
        command -v "${pair%%=*}" >/dev/null 2>&1 || missing+=("${pair#*=}")
    done
    ((${#missing[@]})) || return 0
    mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)
    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
        say "installing ${missing[*]}"
        apt-get install -y --no-install-recommends "${missing[@]}" ||
            { apt-get update && apt-get install -y --no-install-recommends "${missing[@]}"; }
    else
        die "missing peers; install them with: sudo apt-get install ${missing[*]}"
    fi
}

# bench_start NAME RUNS: what every script begins with: the source tree, the build folder and the
# program (CORVID_GIVEN says whether the caller named one), RUNS unless set, the timer, and the result
# folder bench/results/NAME-DATE, where the report is written as well as shown.
bench_start() {
    src="$(cd "$here/.." && pwd)"
    BUILD="${BUILD:-$here/../build}"
    corvid_given="${CORVID+yes}"
    CORVID="${CORVID:-$BUILD/corvid-seek}"
    RUNS="${RUNS:-$2}"
    use_hyperfine=0
    hf_shell=()
    if [ "${HYPERFINE:-1}" != 0 ] && command -v hyperfine >/dev/null 2>&1; then
        use_hyperfine=1
        timer="hyperfine $(hyperfine --version | cut -d' ' -f2), $RUNS runs after 1 warm-up, median"
        # Without a shell in between, nothing but the command itself is timed.
        if hyperfine --help | grep -- '--shell=none' >/dev/null; then hf_shell=(-N); fi
    else
        timer="bash loop with date +%s%N, $RUNS runs after 1 warm-up, median"
    fi
    results="$here/results/$1-$(date +%Y%m%d-%H%M%S)"
    mkdir -p "$results"
    exec > >(tee "$results/report.txt") 2>&1
}

# cpu, mem, commit and build_type, tree_bytes for the report's header.
machine_facts() {
    cpu="$(grep -m 1 '^model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
    mem="$(awk '/^MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)"
    commit="$(git -C "$src" rev-parse --short HEAD 2>/dev/null || echo "none (no commit yet)")"
    if [ -n "$(git -C "$src" status --porcelain 2>/dev/null | sed -n 1p)" ]; then commit="$commit + uncommitted changes"; fi
    # The build type of the folder corvid-seek was built in (the binary sits at its top).
    corvid_cache="$(dirname "$CORVID")/CMakeCache.txt"
    if [ -f "$corvid_cache" ]; then
        build_type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$corvid_cache")"
        build_type="${build_type:-none set, so the project default}"
    else
        build_type="unknown"
    fi
    tree_bytes="$(du -sb "$TREE" | cut -f1)"
}

declare -A medians
# POSIX single quotes where needed, which both hyperfine's own splitter and sh read back as one
# word each.
quote_cmd() {
    local out="" arg
    for arg in "$@"; do
        if [[ "$arg" =~ ^[A-Za-z0-9_./=:+-]+$ ]]; then
            out+="$arg "
        else
            out+="'${arg//\'/\'\\\'\'}' "
        fi
    done
    printf '%s' "${out% }"
}


# The first number under KEY in hyperfine's JSON (one command per file).
json_number() { grep -o "\"$1\": *[0-9.eE+-]*" "$2" | sed -n 1p | awk '{ print $2 }'; }

# A cold round (COLD=1, root only): the page cache, dentries and inodes dropped before every run, so
# each run reads the tree from the disk. time_cmd does it while cold_runs=1.
cold_runs=0
drop_caches() { sync && echo 3 >/proc/sys/vm/drop_caches; }
cold_allowed() { [ "$(id -u)" = 0 ] && [ -w /proc/sys/vm/drop_caches ]; }

# A cold round on a file system of its own (COLD=loop, root only), which leaves the rest of the
# machine's cache alone: a copy of the tree on ext4 in a loop file, attached with direct I/O so that
# the page cache never holds the file behind it, and mounted again before every run (the last
# unmount of a block device drops its cache). cold_loop_start SOURCE sets cold_tree (the copy) and
# cold_prepare (the shell line that remounts it); time_cmd runs it before every run while it is set.
cold_prepare=""
cold_loop_allowed() { [ "$(id -u)" = 0 ] && command -v losetup >/dev/null 2>&1 && command -v mkfs.ext4 >/dev/null 2>&1; }
cold_loop_start() {
    local source=$1 image="$DATA/cold.img" made="$DATA/cold.stamp" want inodes
    want="copy of $source: $(cat "$stamp")"
    cold_mnt="$DATA/cold-mnt"
    mkdir -p "$cold_mnt"
    mountpoint -q "$cold_mnt" && umount "$cold_mnt"
    if [ ! -f "$made" ] || [ "$(cat "$made")" != "$want" ] || [ ! -f "$image" ]; then
        say "cold:    copying the tree once onto ext4 in $image"
        rm -f "$image" "$made"
        # Room for the copy and its metadata; inodes for every entry with plenty to spare.
        truncate -s $((tree_bytes * 3 / 2 + 512 * 1024 * 1024)) "$image"
        inodes=$(($(find "$source" | wc -l) * 2))
        ((inodes > 200000)) || inodes=200000
        mkfs.ext4 -q -F -N "$inodes" "$image"
        cold_dev="$(losetup --direct-io=on -f --show "$image")"
        mount "$cold_dev" "$cold_mnt"
        cp -a "$source" "$cold_mnt/tree"
        umount "$cold_mnt"
        printf '%s\n' "$want" >"$made"
    else
        cold_dev="$(losetup --direct-io=on -f --show "$image")"
    fi
    trap cold_loop_stop EXIT
    # Read-only: no access times written back between the runs.
    mount -o ro "$cold_dev" "$cold_mnt"
    cold_tree="$cold_mnt/tree"
    cold_prepare="umount $(quote_cmd "$cold_mnt") && mount -o ro $(quote_cmd "$cold_dev") $(quote_cmd "$cold_mnt")"
}
cold_loop_stop() {
    cold_prepare=""
    if [ -n "${cold_mnt:-}" ] && mountpoint -q "$cold_mnt"; then umount "$cold_mnt" || true; fi
    if [ -n "${cold_dev:-}" ]; then losetup -d "$cold_dev" || true; fi
    cold_dev=""
}

# time_cmd NAME COMMAND...: prints the median wall time in seconds (and the fastest and slowest
# run) and keeps the median in medians[NAME]; the command's output goes to /dev/null.
time_cmd() {
    local name=$1 med min max
    shift
    local prepare=() warmup=(--warmup 1)
    if ((cold_runs)); then
        prepare=(--prepare "sh -c 'sync; echo 3 > /proc/sys/vm/drop_caches'")
        warmup=()
    elif [ -n "$cold_prepare" ]; then
        prepare=(--prepare "sh -c $(quote_cmd "$cold_prepare")")
        warmup=()
    fi
    if ((use_hyperfine)); then
        hyperfine "${hf_shell[@]}" --style basic "${warmup[@]}" "${prepare[@]}" --runs "$RUNS" --output null \
            --export-json "$results/$name.json" --command-name "$name" "$(quote_cmd "$@")" >>"$results/hyperfine.log" 2>&1 ||
            die "hyperfine failed on $name; see $results/hyperfine.log"
        med="$(json_number median "$results/$name.json")"
        min="$(json_number min "$results/$name.json")"
        max="$(json_number max "$results/$name.json")"
    else
        read -r med min max < <(timed_runs : "$@")
    fi
    medians[$name]=$med
    printf "  %-${NAME_WIDTH:-12}s %8.3f s  (%.3f .. %.3f)   %s\n" "$name" "$med" "$min" "$max" "$(quote_cmd "$@")"
}

# timed_runs PREPARE COMMAND...: runs PREPARE (untimed) and then COMMAND, RUNS times, COMMAND's
# output to /dev/null; prints the median, fastest and slowest wall time in seconds. Without a
# preparation (PREPARE ":") the command runs once more before, untimed, as a warm-up.
timed_runs() {
    local prepare=$1 times=() i t0 t1
    shift
    # A warm-up run, unless each run starts from a state of its own (prepared, or caches dropped).
    [ "$prepare" != : ] || ((cold_runs)) || [ -n "$cold_prepare" ] || "$@" >/dev/null 2>&1 || true
    for ((i = 0; i < RUNS; i++)); do
        "$prepare"
        ((cold_runs)) && drop_caches
        [ -z "$cold_prepare" ] || sh -c "$cold_prepare"
        t0=$(date +%s%N)
        "$@" >/dev/null 2>&1 || true
        t1=$(date +%s%N)
        times+=($((t1 - t0)))
    done
    printf '%s\n' "${times[@]}" | sort -n |
        awk '{ t[NR] = $1 } END { m = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
                                  printf "%.6f %.6f %.6f\n", m / 1e9, t[1] / 1e9, t[NR] / 1e9 }'
}

ratio() { awk -v a="${medians[$1]}" -v b="${medians[$2]}" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

# One core kept busy by a spinning process, as another program on the machine would: started by
# busy_core_start, stopped by busy_core_stop (and when the script ends).
busy_pid=""
busy_core_start() {
    (while :; do :; done) &
    busy_pid=$!
    trap busy_core_stop EXIT
}
busy_core_stop() {
    if [ -n "$busy_pid" ]; then
        kill "$busy_pid" 2>/dev/null || true
        wait "$busy_pid" 2>/dev/null || true
        busy_pid=""
    fi
}

# The timing rounds: the script's time_round SUFFIX once on an idle machine (suffix "") and, unless
# BUSY=0, once with one core kept busy (suffix "-busy"); with COLD=1 (root only) once more with the
# caches dropped before every run (suffix "-cold"). print_rounds runs its ratios SUFFIX for each.
time_rounds() {
    say
    say "timing, machine idle ($timer (fastest .. slowest run); cache warm):"
    time_round ""
    if [ "${BUSY:-1}" != 0 ]; then
        say
        say "timing, one core kept busy by a spinning process:"
        busy_core_start
        time_round "-busy"
        busy_core_stop
    fi
    if [ "${COLD:-0}" = 1 ]; then
        say
        if cold_allowed; then
            say "timing, cold: caches dropped (echo 3 > /proc/sys/vm/drop_caches) before every run, no warm-up:"
            cold_runs=1
            time_round "-cold"
            cold_runs=0
        else
            say "timing, cold: skipped (dropping the caches needs root)"
        fi
    fi
}
print_rounds() {
    say " machine idle:"
    ratios ""
    if [ "${BUSY:-1}" != 0 ]; then
        say " one core busy:"
        ratios "-busy"
    fi
    if [ "${COLD:-0}" = 1 ] && cold_allowed; then
        say " cold (caches dropped before every run):"
        ratios "-cold"
    fi
}

# build_targets TARGET...: builds them in $BUILD (configuring it first if it never was), and
# corvid-seek too unless CORVID was given from outside ($corvid_given); nothing with SKIP_BUILD=1.
# Sets have_corvid.
build_targets() {
    local targets=("$@")
    [ -n "${corvid_given:-}" ] || targets+=(corvid-seek)
    if [ "${SKIP_BUILD:-0}" != 1 ]; then
        if [ ! -f "$BUILD/CMakeCache.txt" ]; then
            local generator=()
            command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
            cmake -S "$src" -B "$BUILD" "${generator[@]}"
        fi
        cmake --build "$BUILD" --target "${targets[@]}"
    fi
    have_corvid=1
    if [ ! -x "$CORVID" ]; then
        have_corvid=0
        say "warning: no corvid-seek at $CORVID: timing the peers only"
    fi
}

# generated_tree WANTED GENERATOR-ARGUMENTS...: writes the tree once into $TREE with the generator
# $gen; its summary goes to $stamp after WANTED (the settings line), written only after a complete
# generation. A tree made with other settings (or by another generator: put its checksum in WANTED)
# is written again; a folder this script did not begin is never removed. TREE ends up physical.
generated_tree() {
    local wanted=$1
    shift
    mkdir -p "$DATA"
    if [ -f "$stamp" ] && [ "$(head -n 1 "$stamp")" != "$wanted" ]; then
        say "the tree in $TREE was made with other settings: writing it again"
        rm -f "$stamp"
        touch "$DATA/tree.partial"
    fi
    if [ ! -f "$stamp" ]; then
        if [ -e "$TREE" ]; then
            # Only a tree this script began may be removed; anything else is the user's.
            [ -f "$DATA/tree.partial" ] || die "$TREE exists but was not made by this script; remove it or set DATA"
            rm -rf -- "$TREE"
        fi
        touch "$DATA/tree.partial"
        say "generating the tree (once): $gen $*"
        local summary
        summary="$("$gen" "$@")"
        printf '%s\n%s\n' "$wanted" "$summary" >"$stamp"
        rm -f "$DATA/tree.partial"
    fi
    TREE="$(cd "$TREE" && pwd -P)"
}

# The generator's source is part of a tree's settings: a changed generator writes a different tree.
generator_sum() { cksum <"$src/bench/gen_tree.cpp" | cut -d' ' -f1; }

# The settings of the duplicate benchmarks' tree (run_dups.sh and run_reclaim.sh share it), from
# the environment or their defaults, and where it lies.
dup_tree_settings() {
    DATA="${DATA:-$here/data/dups}"
    FILES="${FILES:-100000}"
    FOLDERS="${FOLDERS:-10000}"
    BYTES="${BYTES:-1G}"
    SEED="${SEED:-1}"
    DUP_GROUPS="${DUP_GROUPS:-3000}"
    SAME_SIZE_SETS="${SAME_SIZE_SETS:-2000}"
    TREE="$DATA/tree"
    stamp="$DATA/tree.summary" # written only after a complete generation
}

# dup_tree: the duplicate benchmarks' tree, with the settings FILES, FOLDERS, BYTES, SEED,
# DUP_GROUPS, SAME_SIZE_SETS.
dup_tree() {
    generated_tree "settings: files=$FILES folders=$FOLDERS bytes=$BYTES seed=$SEED dup-groups=$DUP_GROUPS same-size-sets=$SAME_SIZE_SETS generator=$(generator_sum)" \
        --root "$TREE" --files "$FILES" --folders "$FOLDERS" --bytes "$BYTES" --seed "$SEED" \
        --dup-groups "$DUP_GROUPS" --same-size-sets "$SAME_SIZE_SETS"
}
