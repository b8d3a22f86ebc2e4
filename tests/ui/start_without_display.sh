#!/usr/bin/env bash
# Without a display the program must say in one line what is missing and how
# to run it in a virtual X server, and exit with status 1, not abort: once
# when no display is named, once when the one named cannot be reached.
#
#   start_without_display.sh <potential>
set -uo pipefail

program=$1
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
fail() { echo "start_without_display: FAIL: $*"; cat "$errors"; exit 1; }

# Runs the program with the given environment changes; sets status.
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" "$program" 2>"$errors" </dev/null
  status=$?
}

expect_refusal() {
  [ "$status" -eq 1 ] || fail "$1: exit status $status, not 1"
  tail -n 1 "$errors" | grep -q "^$(basename "$program"): cannot run: no display .*xvfb-run -a $program\$" ||
    fail "$1: the last line does not say what is missing and how to run it"
}

run
expect_refusal "no DISPLAY"
[ "$(wc -l <"$errors")" -eq 1 ] || fail "no DISPLAY: more than one line"
grep -q "DISPLAY" "$errors" || fail "no DISPLAY: the line does not name the variable"

run QT_QPA_PLATFORM=xcb
expect_refusal "xcb without DISPLAY"

# A display number nobody serves: the X server would listen on its socket.
number=4242
while [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
run DISPLAY=":$number" QT_QPA_PLATFORM=xcb
expect_refusal "unreachable display"
grep -q "the display :$number cannot be opened" "$errors" || fail "unreachable display: not named"

echo "start_without_display: PASS"
