#!/usr/bin/env bash
# How the programs scale with the cores. Each picture of the whole-program
# table (whole_program_cases.txt) is run by potential-render held to 1, 2,
# 4, ... N cores with taskset (N: every core this shell may use; each run
# on other cores of the machine), best of RUNS (3) wall times, with its speed-up against one core and, on N cores,
# its processor time and the share of it each stage took (sampled by perf,
# where it runs). Then potential-serve's cold tiles of levels 0-8 under wrk
# (32 connections, no cache), the server held to K = 1, 2, 4, ... N - 2
# cores and wrk on the last two, and the plain render-and-encode loop held
# to the same cores.
#
#   bench/scaling.sh BUILD_DIR [OTHER_BUILD_DIR]
#
# With a second build, each run of it follows the first's run on the same
# cores (the order swapped from run to run), so the two are compared in one
# sitting. CASES=PATTERN picks cases by name (grep), TILES=0 skips the
# tiles, TILE_SECONDS sets each tile run's length (5). Run it on a quiet machine.
set -euo pipefail
export LC_ALL=C

build=${1:?usage: scaling.sh BUILD_DIR [OTHER_BUILD_DIR]}
other=${2:-}
runs=${RUNS:-3}
seconds=${TILE_SECONDS:-5}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
server=
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT INT TERM

cores=$(nproc)
counts() {
    local top=$1 k=1
    while [ "$k" -lt "$top" ]; do echo "$k"; k=$((k * 2)); done
    echo "$top"
}
mask() { echo "0-$(($1 - 1))"; }
# k cores starting at a different one for each run, so that a core another
# program keeps busy slows one run of a row, not every run of it.
turning_mask() {
    local k=$1 run=$2 first list i
    first=$(((run * 5) % cores))
    list=
    for i in $(seq 0 $((k - 1))); do list="$list${list:+,}$(((first + i) % cores))"; done
    echo "$list"
}

# Wall seconds of one run on $1 cores (taskset's list); the processor
# seconds (user + system) go to $work/cpu.
timed() {
    local list=$1
    shift
    local start end
    start=$(date +%s%N)
    /usr/bin/time -f '%U %S' -o "$work/time" taskset -c "$list" "$@" -q -o "$work/picture.png"
    end=$(date +%s%N)
    awk '{ print $1 + $2 }' "$work/time" >"$work/cpu"
    awk -v ns=$((end - start)) 'BEGIN { printf "%.4f\n", ns / 1e9 }'
}

best() { sort -g | head -n 1; }

# Shares of the processor time: compute (the kernel and its shading),
# filter (the rows' pass: the Sub filter and the level count), compress
# (libdeflate, zlib, the block scan, Adler-32), write (the system: writes,
# page faults, thread wake-ups), other (start-up, copies in the C library).
stages() {
    local k=$1
    shift
    if ! command -v perf >/dev/null || ! perf record -q -F 1999 -o "$work/perf.data" -- \
        taskset -c "$(mask "$k")" "$@" -q -o "$work/picture.png" >/dev/null 2>&1; then
        echo "(no perf)"
        return
    fi
    perf report -i "$work/perf.data" --sort dso,sym --stdio 2>/dev/null | awk '
        /^#/ || NF < 4 { next }
        {
            share = $1; sub(/%/, "", share); dso = $2; sym = $0
            if (dso ~ /kallsyms/) stage = "write"
            else if (sym ~ /deflate|adler|Adler|crc32|SkipCodes|ScanDeflate|huffman|Huffman|min_match|codeword|length_counts|sort_symbols|heapify|libz/) stage = "compress"
            else if (sym ~ /WriteRow|SubFilter|CountLevels|WriteRows/) stage = "filter"
            else if (dso ~ /potential|libm/) stage = "compute"
            else stage = "other"
            total[stage] += share
        }
        END { printf "compute %.0f%%, filter %.0f%%, compress %.0f%%, write %.0f%%, other %.0f%%\n",
              total["compute"], total["filter"], total["compress"], total["write"], total["other"] }'
}

echo "potential-render, best of $runs wall times (s) on 1 .. $cores cores, speed-up against one core"
grep -v '^#' "$here/whole_program_cases.txt" | grep -e "${CASES:-.}" | while read -r name options; do
    for k in $(counts "$cores"); do
        : >"$work/a"
        : >"$work/b"
        for run in $(seq "$runs"); do
            # shellcheck disable=SC2086 # the options are words
            if [ -n "$other" ] && [ $((run % 2)) -eq 0 ]; then
                timed "$(turning_mask "$k" "$run")" "$other/tools/potential-render" $options >>"$work/b"
            fi
            # shellcheck disable=SC2086
            timed "$(turning_mask "$k" "$run")" "$build/tools/potential-render" $options >>"$work/a"
            # shellcheck disable=SC2086
            if [ -n "$other" ] && [ $((run % 2)) -eq 1 ]; then
                timed "$(turning_mask "$k" "$run")" "$other/tools/potential-render" $options >>"$work/b"
            fi
        done
        a=$(best <"$work/a")
        [ "$k" -eq 1 ] && one=$a
        line=$(printf '%-36s %2d cores %8.3f s %6.2fx' "$name" "$k" "$a" "$(awk -v a="$a" -v o="$one" 'BEGIN { print o / a }')")
        if [ -n "$other" ]; then
            b=$(best <"$work/b")
            [ "$k" -eq 1 ] && oneb=$b
            line="$line   other $(printf '%8.3f s %6.2fx' "$b" "$(awk -v b="$b" -v o="$oneb" 'BEGIN { print o / b }')")"
        fi
        echo "$line"
    done
    # shellcheck disable=SC2086
    timed "$(mask "$cores")" "$build/tools/potential-render" $options >/dev/null
    # shellcheck disable=SC2086
    echo "    on $cores cores: $(cat "$work/cpu") s of processor time; $(stages "$cores" "$build/tools/potential-render" $options)"
done

[ "${TILES:-1}" = 0 ] && exit 0
if [ "$cores" -lt 3 ] || ! command -v wrk >/dev/null; then
    echo "cold tiles: needs wrk and at least three cores" >&2
    exit 0
fi
/usr/bin/python3 "$here/serve/tile_paths.py" "" >"$work/paths"
port=18474
wrk_cores="$((cores - 2))-$((cores - 1))"
tiles_per_second() {
    local dir=$1 k=$2
    taskset -c "$(mask "$k")" "$dir/tools/potential-serve" --listen "127.0.0.1:$port" --queue 1024 \
        --cache-mb 0 >/dev/null 2>&1 &
    server=$!
    for _ in $(seq 100); do curl -sf "http://127.0.0.1:$port/healthz" >/dev/null && break; sleep 0.05; done
    taskset -c "$wrk_cores" wrk -t2 -c32 -d"${seconds}s" -s "$here/serve/tiles.lua" "http://127.0.0.1:$port" \
        -- "$work/paths" | awk '/^Requests\/sec/ { print $2 }'
    kill "$server"
    wait "$server" 2>/dev/null || true
    server=
}
loop_rate() {
    taskset -c "$(mask "$2")" "$1/bench/serve_tile_loop" "$work/paths" "$seconds" | awk '{ print $6 }'
}
echo "cold tiles, levels 0-8, 32 connections, wrk on cores $wrk_cores: tiles/s, speed-up against one core"
for k in $(counts $((cores - 2))); do
    a=$(tiles_per_second "$build" "$k")
    l=$(loop_rate "$build" "$k")
    [ "$k" -eq 1 ] && { one=$a; onel=$l; }
    line=$(printf 'server %2d cores %9.1f %6.2fx   plain loop %9.1f %6.2fx' "$k" "$a" \
        "$(awk -v a="$a" -v o="$one" 'BEGIN { print a / o }')" "$l" "$(awk -v a="$l" -v o="$onel" 'BEGIN { print a / o }')")
    if [ -n "$other" ]; then
        b=$(tiles_per_second "$other" "$k")
        [ "$k" -eq 1 ] && oneb=$b
        line="$line   other server $(printf '%9.1f %6.2fx' "$b" "$(awk -v a="$b" -v o="$oneb" 'BEGIN { print a / o }')")"
    fi
    echo "$line"
done
