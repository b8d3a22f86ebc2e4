#!/usr/bin/env bash
# Started where it may not make a single thread, the program cannot run: it
# must say so in one line on standard error and exit with status 1, not abort.
#
#   start_without_threads.sh <potential>
set -uo pipefail

program=$(readlink -f "$1")
command -v prlimit >/dev/null || { echo "prlimit is not installed"; exit 77; }

# The process limit counts every process and thread of the real user, and
# does not hold for root: root runs the program as nobody.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || { echo "setpriv is not installed"; exit 77; }
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
# No display is needed: the failure comes before any window. The leak check
# of a sanitizer build needs a thread of its own, so it is left out.
env QT_QPA_PLATFORM=offscreen HOME=/tmp ASAN_OPTIONS=detect_leaks=0 \
  "${as_user[@]}" prlimit --nproc=1 "$program" 2>"$errors"
status=$?
grep -v XDG_RUNTIME_DIR "$errors"

fail() { echo "start_without_threads: FAIL: $*"; exit 1; }
[ "$status" -eq 1 ] || fail "exit status $status, not 1"
grep -q "^$(basename "$program"): cannot run: " "$errors" || fail "no line saying why it cannot run"
! grep -q "terminate called" "$errors" || fail "it aborted"
echo "start_without_threads: PASS"
