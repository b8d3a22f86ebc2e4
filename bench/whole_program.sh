#!/bin/sh
# The whole potential-render run, from start to exit with the PNG written,
# for the pictures users make: each case RUNS times (default 5), the median
# wall time printed. Given a second program (another build), the two run in
# turn, case by case, and the last column is the first's median over the
# second's.
#
#   bench/whole_program.sh build/tools/potential-render [OTHER_BUILD/tools/potential-render]
#
# CASES=PATTERN runs only the cases whose name matches the grep pattern.
#
# Run it on a quiet machine: another busy process moves every figure.
set -eu
export LC_ALL=C

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 PROGRAM [BASELINE_PROGRAM]" >&2
    exit 2
fi
program=$1
baseline=${2:-}
runs=${RUNS:-5}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT INT TERM

# name, then the options, one case a line: the pictures (a) to (d) of the
# speed table in docs/speed.md first. The scaling run reads the same list.
cases() {
    grep -v '^#' "$(dirname "$0")/whole_program_cases.txt"
}

# Seconds one run takes, to the microsecond.
seconds() {
    start=$(date +%s%N)
    "$@" -q -o "$folder/picture.png"
    end=$(date +%s%N)
    awk -v us=$(((end - start) / 1000)) 'BEGIN { printf "%.6f\n", us / 1e6 }'
}

median() {
    sort -g | awk '{ value[NR] = $1 } END { if (NR % 2) print value[(NR + 1) / 2]; else print (value[NR / 2] + value[NR / 2 + 1]) / 2 }'
}

if [ -n "$baseline" ]; then
    printf '%-30s %12s %12s %8s\n' case seconds baseline ratio
else
    printf '%-30s %12s\n' case seconds
fi
cases | grep -e "${CASES:-.}" | while read -r name options; do
    : >"$folder/a"
    : >"$folder/b"
    run=0
    while [ "$run" -lt "$runs" ]; do
        # Each pair starts with the other program in turn: the one that runs
        # first in a pair was measured a few per cent faster.
        if [ -n "$baseline" ] && [ $((run % 2)) -eq 1 ]; then
            # shellcheck disable=SC2086 # the options are words
            seconds "$baseline" $options >>"$folder/b"
        fi
        # shellcheck disable=SC2086
        seconds "$program" $options >>"$folder/a"
        if [ -n "$baseline" ] && [ $((run % 2)) -eq 0 ]; then
            # shellcheck disable=SC2086
            seconds "$baseline" $options >>"$folder/b"
        fi
        run=$((run + 1))
    done
    a=$(median <"$folder/a")
    if [ -n "$baseline" ]; then
        b=$(median <"$folder/b")
        printf '%-30s %12.3f %12.3f %8.3f\n' "$name" "$a" "$b" "$(echo "$a $b" | awk '{ print $1 / $2 }')"
    else
        printf '%-30s %12.3f\n' "$name" "$a"
    fi
done
