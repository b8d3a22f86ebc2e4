#!/usr/bin/env bash
# End-to-end check of the real program in a real X window under Xvfb, with no
# window manager until the last step:
#  1. start it, press Calculate with the mouse, and compare the canvas on the
#     screen with the core's picture for the default parameters (under a
#     decimal-comma locale, so the fields must be read and shown locale-free);
#  2. start a copy under another file name and check that a validation box is
#     titled with that name;
#  3. on a screen scaled by 2, moving the pointer onto Close and clicking
#     while a long pass runs ends the program;
#  4. a window destroyed by another X client ends the program as Close does;
#  5. under a window manager (openbox, where installed), the window is
#     centred with its frame, and placed so at once;
#  6. each process ends with exit status 0.
#
#   e2e_potential.sh <potential> <canvas_check> [screenshot.png]
#
# The optional third argument receives the dialog with its picture.
set -euo pipefail

if [ -z "${POTENTIAL_E2E_DISPLAY:-}" ]; then
  for tool in xvfb-run xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "e2e: $tool is not installed"; exit 77; }
  done
  # Start the search for a free display at a random number: runs of
  # xvfb-run -a that start together would otherwise race for the same one.
  # -noreset: the server must not restart (and refuse connections for a
  # moment) whenever its last client leaves, between the two programs.
  exec xvfb-run -a -n $((200 + RANDOM % 600)) -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" \
    env POTENTIAL_E2E_DISPLAY=1 bash "$0" "$@"
fi

program=$(readlink -f "$1")
canvas_check=$(readlink -f "$2")
screenshot_out=${3:-}
caption='Generalized Quadratic Fractal Potential Visualizer'

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

export QT_QPA_PLATFORM=xcb
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR

fail() { echo "e2e: FAIL: $*"; exit 1; }

# xvfb-run can return control before the server takes connections.
for _ in $(seq 100); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done
xdotool getdisplaygeometry >/dev/null 2>&1 || fail "Xvfb did not start"

# Prints the id of the visible window of process $1 whose title is exactly $2,
# waiting up to 30 s (a sanitizer build on a busy machine starts slowly).
# xdotool's own --pid filter does not combine with --name, so the owner and
# the title of every candidate are checked here.
window_titled() {
  local id
  for _ in $(seq 300); do
    for id in $(xdotool search --onlyvisible --name "^$2\$" 2>/dev/null || true); do
      if [ "$(xdotool getwindowpid "$id" 2>/dev/null)" = "$1" ] &&
         [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$2" ]; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}

# Waits up to 20 s for process $1 to end and checks that its status was 0.
expect_clean_exit() {
  local status
  for _ in $(seq 200); do
    if ! kill -0 "$1" 2>/dev/null; then
      status=0; wait "$1" || status=$?
      [ "$status" -eq 0 ] || fail "$2 ended with status $status"
      return 0
    fi
    sleep 0.1
  done
  fail "$2 was still running 20 s after it was closed"
}

# Window-relative pixel position of a point given in dialog units.
at_units() { # x_units y_units -> "x y"
  echo "$((WIDTH * $1 / 366)) $((HEIGHT * $2 / 245))"
}

press_key_in() { # window key...
  xdotool windowfocus --sync "$1"
  shift
  xdotool key --delay 50 "$@"
}

# --- 1. The picture on the screen is the core's picture ----------------------
LC_ALL=de_DE.UTF-8 "$program" --ignored-argument &
pids+=($!)
main_pid=$!
dialog=$(window_titled "$main_pid" "$caption") || fail "the dialog did not appear"
eval "$(xdotool getwindowgeometry --shell "$dialog")"
echo "e2e: dialog ${WIDTH}x${HEIGHT} at ${X},${Y}"
# The template's font has base units of 6 x 13 pixels.
[ "${WIDTH}x${HEIGHT}" = 549x398 ] || fail "the dialog is ${WIDTH}x${HEIGHT}, not 549x398"
# Without a window manager there is no frame: the window itself is centred,
# (1280 / 2 - 549 / 2, 1024 / 2 - 398 / 2) with each division truncating.
[ "$X,$Y" = 366,313 ] || fail "the dialog is at $X,$Y, not centred at 366,313"

read -r cx cy <<<"$(at_units 334 230)" # the middle of Calculate
xdotool mousemove --window "$dialog" "$cx" "$cy" click 1

matched=no
for _ in $(seq 200); do
  sleep 0.5
  import -window root "$work/screen.png"
  convert "$work/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$work/window.ppm"
  if "$canvas_check" "$work/window.ppm" >"$work/check.log" 2>&1; then
    matched=yes
    break
  fi
done
cat "$work/check.log"
if [ "$matched" != yes ]; then
  convert "$work/screen.png" "$PWD/e2e-failure.png" || true
  fail "the canvas never showed the core's picture (screen kept in $PWD/e2e-failure.png)"
fi
if [ -n "$screenshot_out" ]; then
  convert "$work/window.ppm" -strip "$screenshot_out"
  echo "e2e: wrote $screenshot_out"
fi

press_key_in "$dialog" Escape
expect_clean_exit "$main_pid" "potential"

# --- 2. Message boxes are titled with the executable's file name -------------
cp "$program" "$work/renamed-potential.bin"
"$work/renamed-potential.bin" &
pids+=($!)
renamed_pid=$!
dialog=$(window_titled "$renamed_pid" "$caption") || fail "the renamed dialog did not appear"
# From Top, seven tabs reach Radius, whose text the tab selects.
press_key_in "$dialog" Tab Tab Tab Tab Tab Tab Tab 1 Return
box=$(window_titled "$renamed_pid" "renamed-potential") || fail "no box titled renamed-potential"
echo "e2e: validation box titled renamed-potential"
press_key_in "$box" Return
press_key_in "$dialog" Escape
expect_clean_exit "$renamed_pid" "the renamed copy"

# --- 3. A click during a pass on a screen scaled by 2 -------------------------
QT_SCALE_FACTOR=2 "$program" &
pids+=($!)
scaled_pid=$!
dialog=$(window_titled "$scaled_pid" "$caption") || fail "the scaled dialog did not appear"
eval "$(xdotool getwindowgeometry --shell "$dialog")"
[ "${WIDTH}x${HEIGHT}" = 1098x796 ] || fail "the scaled dialog is ${WIDTH}x${HEIGHT}, not 1098x796"
# A view inside the set at the highest limit: every pixel takes the full
# count, so the pass runs for a while. Top, Left and Right come first in the
# tab order, then six tabs to MaxIter and three more to Bottom.
xdotool windowfocus --sync "$dialog"
xdotool type --delay 20 0.1
xdotool key Tab
xdotool type --delay 20 -- -0.3
xdotool key Tab
xdotool type --delay 20 -- -0.1
xdotool key --delay 20 Tab Tab Tab Tab Tab Tab
xdotool type --delay 20 32767
xdotool key --delay 20 Tab Tab Tab
xdotool type --delay 20 -- -0.1
# Enter starts the pass; the pointer moves onto Close and clicks at once, so
# the click waits for the pass's first look at its input.
read -r cx cy <<<"$(at_units 32 230)" # the middle of Close
xdotool key Return mousemove --window "$dialog" "$cx" "$cy" click 1
expect_clean_exit "$scaled_pid" "the scaled dialog"
echo "e2e: a click on Close during a pass at scale 2 ended the program"

# --- 4. A window destroyed from outside ends the program ---------------------
"$program" &
pids+=($!)
destroyed_pid=$!
dialog=$(window_titled "$destroyed_pid" "$caption") || fail "the dialog did not appear"
xdotool windowclose "$dialog"
expect_clean_exit "$destroyed_pid" "the dialog whose window was destroyed"
echo "e2e: a window destroyed from outside ended the program"

# --- 5. Centred with its frame under a window manager -------------------------
if command -v openbox >/dev/null && command -v xprop >/dev/null; then
  ready="$work/openbox-ready"
  openbox --startup "touch $ready" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 300); do [ -e "$ready" ] && break; sleep 0.1; done
  [ -e "$ready" ] || fail "openbox did not start"
  "$program" &
  pids+=($!)
  framed_pid=$!
  dialog=$(window_titled "$framed_pid" "$caption") || fail "the dialog did not appear under openbox"
  extents=""
  for _ in $(seq 100); do
    extents=$(xprop -id "$dialog" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p')
    [ -n "$extents" ] && break
    sleep 0.1
  done
  [ -n "$extents" ] || fail "openbox gave the dialog no frame"
  IFS=', ' read -r left right top bottom <<<"$extents"
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  first="$X,$Y"
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  [ "$X,$Y" = "$first" ] || fail "the framed dialog moved from $first to $X,$Y after it appeared"
  read -r screen_width screen_height <<<"$(xdotool getdisplaygeometry)"
  frame_left=$((X - left)) frame_right=$((screen_width - (X + WIDTH + right)))
  frame_top=$((Y - top)) frame_bottom=$((screen_height - (Y + HEIGHT + bottom)))
  echo "e2e: frame under openbox: $frame_left left, $frame_right right, $frame_top above, $frame_bottom below"
  if [ $((frame_left - frame_right)) -lt -1 ] || [ $((frame_left - frame_right)) -gt 1 ] ||
     [ $((frame_top - frame_bottom)) -lt -1 ] || [ $((frame_top - frame_bottom)) -gt 1 ]; then
    fail "the framed dialog is not centred"
  fi
  press_key_in "$dialog" Escape
  expect_clean_exit "$framed_pid" "the framed dialog"
else
  echo "e2e: openbox or xprop is not installed: centring under a window manager not checked"
fi

echo "e2e: PASS"
