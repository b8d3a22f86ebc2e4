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
user=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || { echo "setpriv is not installed"; exit 77; }
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  user=nobody
fi

errors=$(mktemp)
copies=
trap 'rm -f "$errors"; [ -z "$copies" ] || rm -rf "$copies"' EXIT

# The command of the test, with env's options (the environment) first. No
# display is needed: the failure comes before any window. The leak check of a
# sanitizer build needs a thread of its own, so it is left out.
run_limited() {
  local candidate=$1
  shift
  env "$@" HOME=/tmp ASAN_OPTIONS=detect_leaks=0 "${as_user[@]}" prlimit --nproc=1 "$candidate"
}

# Whether that command reaches the program: without a display it answers at
# once, before it needs a thread.
probe() {
  run_limited "$1" -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM 2>&1 </dev/null
}
reaches() {
  probe "$1" | grep -q "^$(basename "$1"): cannot run: no display"
  [ "${PIPESTATUS[1]}" -eq 0 ]
}

# nobody cannot reach a build inside a folder closed to others (a home of
# mode 0700): it then runs a copy in a folder anyone may enter.
if ! reaches "$program"; then
  copies=$(mktemp -d)
  chmod 755 "$copies"
  cp "$program" "$copies/"
  program=$copies/$(basename "$program")
  if ! reaches "$program"; then
    echo "neither the build's program nor a copy in $copies can be run as $user here:"
    probe "$program" | head -n 3
    exit 77
  fi
fi

run_limited "$program" QT_QPA_PLATFORM=offscreen 2>"$errors" </dev/null
status=$?
grep -v XDG_RUNTIME_DIR "$errors"

fail() { echo "start_without_threads: FAIL: $*"; exit 1; }
[ "$status" -eq 1 ] || fail "exit status $status, not 1"
grep -q "^$(basename "$program"): cannot run: " "$errors" || fail "no line saying why it cannot run"
! grep -q "terminate called" "$errors" || fail "it aborted"
echo "start_without_threads: PASS"
