#!/usr/bin/env bash
# The desktop showcase on a virtual X server: the setup dialog opens before
# the display and its choice opens the window; the overlay window has the
# overlay's size and place and belongs to the intro's window. Skipped (exit
# 77) when Xvfb or the X tools are missing. Usage: xvfb_desktop_test.sh BUILD
set -u
build=$1
demo=$build/demos/desktop/desktop.kalv
for tool in Xvfb xwininfo xprop xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is missing (apt-get install xvfb x11-utils xdotool)"
    exit 77
  fi
done
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# A free display number: Xvfb writes the one it took.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(tr -d '\n' <"$work/display")"
export SDL_AUDIODRIVER=dummy

# Waits up to 20 s for a top-level window line matching $1; prints it.
wait_window() {
  for _ in $(seq 200); do
    line=$(xwininfo -root -tree 2>/dev/null | grep -E "$1" | head -1)
    if [ -n "$line" ]; then echo "$line"; return 0; fi
    sleep 0.1
  done
  return 1
}
fail() { echo "FAIL: $*"; xwininfo -root -tree; exit 1; }

# 1. The overlay: 768 x 576 centred on the 1280 x 1024 screen, owned by the
# 640 x 480 intro window.
"$build/kalv" "$demo" -M --setup=0,windowed --seconds=30 >"$work/out1" 2>&1 &
pids+=($!)
intro=$(wait_window '"DESKTOP FRAME".* 640x480\+320\+272') || fail "no 640 x 480 intro window"
overlay=$(wait_window ' 768x576\+256\+224') || fail "no 768 x 576 overlay at (256, 224)"
intro_id=$(echo "$intro" | grep -o '0x[0-9a-f]*' | head -1)
overlay_id=$(echo "$overlay" | grep -o '0x[0-9a-f]*' | head -1)
owner=$(xprop -id "$overlay_id" WM_TRANSIENT_FOR | grep -o '0x[0-9a-f]*')
[ "$owner" = "$intro_id" ] || fail "the overlay belongs to '$owner', not to the intro window $intro_id"
kill "${pids[1]}"

# 2. The dialog: the show starts in full screen (-S), -@ asks for the dialog;
# clicking "Windowed" and "Start" opens a 640 x 480 window instead.
"$build/kalv" "$demo" -M -S -@ --seconds=30 >"$work/out2" 2>&1 &
pids+=($!)
dialog=$(wait_window '"DESKTOP FRAME".* [0-9]+x119\+') || fail "no setup dialog"
dialog_id=$(echo "$dialog" | grep -o '0x[0-9a-f]*' | head -1)
sleep 0.5
click() {
  xdotool mousemove --window "$dialog_id" "$1" "$2"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.1
  xdotool mouseup 1
  sleep 0.3
}
click 45 70    # "Windowed"
click 240 86   # "Start"
wait_window '"DESKTOP FRAME".* 640x480\+' >/dev/null || fail "Start opened no 640 x 480 window"
if xwininfo -root -tree | grep -qE '"DESKTOP FRAME".* [0-9]+x119\+'; then fail "the dialog is still open"; fi
echo "ok"
