#!/usr/bin/env bash
# The desktop showcase on a virtual X server: the setup dialog opens before
# the display and its choice opens the window; the overlay window has the
# overlay's size and place and belongs to the intro's window; a screenshot
# shows the intro through the overlay's hole, the bronze frame around it and
# the (white) desktop in the frame's see-through corners; the see-through
# parts let the pointer through; the exit key typed into the focused overlay
# raises the overlay and ends the show. Skipped (exit 77) when Xvfb or the X
# tools are missing. Usage: xvfb_desktop_test.sh BUILD
set -u
build=$1
demo=$build/demos/desktop/desktop.kalv
pixel=$build/tools/xwd_pixel
. "$(dirname "$0")/xvfb_common.sh"
require_tools Xvfb xwininfo xprop xdotool xwd
[ -x "$pixel" ] || { echo "FAIL: $pixel is not built"; exit 1; }

# The desktop is white, a colour neither the frame, the intro nor an
# unpainted window has.
start_xvfb -wr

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
# The overlay lies above the intro window (xwininfo lists the top one first).
top_window() { xwininfo -root -tree | grep -oE "($intro_id|$overlay_id) " | head -1 | tr -d ' '; }
for _ in $(seq 20); do [ "$(top_window)" = "$overlay_id" ] && break; sleep 0.1; done
[ "$(top_window)" = "$overlay_id" ] || fail "the intro window lies above its overlay"

# What the screen shows. The overlay is frame.png (192 x 144) stretched four
# times: a bronze frame (200, 128, 60) where it is not bevelled or engraved,
# a magenta hole over the intro window and magenta rounded corners. The intro
# is the colour-ramp backdrop of base colour 0x803020 (red 0x20, green 0x30,
# blue 0x80), whose every colour keeps the full red and at most the base's
# green and blue once the show has faded in; raster bars may cover a few rows.
frame_points=(290 514  990 514  642 250  642 774)   # left, right, top, bottom border
corner_points=(257 225  1022 225  257 798  1022 798)
hole_points=(640 512  400 350  880 350  400 700  880 700)
desktop=FFFFFF
# Reads the points of the last screenshot into the array "colours".
read_points() { mapfile -t colours < <("$pixel" "$work/shot.xwd" "$@"); }
is_intro() {  # RRGGBB: a colour of the faded-in backdrop
  [ "${1:0:2}" = 20 ] && [ $((16#${1:2:2})) -le $((16#30)) ] && [ $((16#${1:4:2})) -le $((16#80)) ]
}
# Polls about 20 s (the show fades in, the machine may be busy) for a
# screenshot that shows the frame, the desktop in the corners and the intro in
# at least three of the five points in the hole; a screenshot taken after the
# intro ended does not count.
seen=""
for _ in $(seq 100); do
  xwd -root -silent >"$work/shot.xwd" 2>/dev/null || { sleep 0.2; continue; }
  kill -0 "${pids[1]}" 2>/dev/null || fail "the intro ended before the screen showed it (last saw: $seen)"
  read_points "${frame_points[@]}" "${corner_points[@]}" "${hole_points[@]}"
  seen="${colours[*]}"
  good=1
  for c in "${colours[@]:0:4}"; do [ "$c" = C8803C ] || good=0; done
  for c in "${colours[@]:4:4}"; do [ "$c" = "$desktop" ] || good=0; done
  intro_points=0
  for c in "${colours[@]:8:5}"; do if is_intro "$c"; then intro_points=$((intro_points + 1)); fi; done
  [ "$intro_points" -ge 3 ] || good=0
  [ "$good" = 1 ] && break
  sleep 0.2
done
[ "$good" = 1 ] || fail "the screen does not show frame C8803C x4, desktop $desktop x4, intro 20xxxx x3+ (saw: $seen)"
# The frame, the corners and the intro differ, so none of them passes for another.
for c in C8803C FF00FF; do is_intro "$c" && fail "$c would pass for the intro"; done
is_intro "$desktop" && fail "the desktop would pass for the intro"

# The see-through parts let the pointer through, even with the overlay raised
# above the intro window: to the intro in the hole, to the desktop in a corner.
xdotool windowraise "$overlay_id"
pointer_window() {
  xdotool mousemove "$1" "$2"
  xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p'
}
root_id=$(xwininfo -root | grep -o 'Window id: 0x[0-9a-f]*' | grep -o '0x[0-9a-f]*')
[ "$(pointer_window 640 512)" = $((intro_id)) ] || fail "the overlay's hole does not lead to the intro window"
[ "$(pointer_window 257 225)" = $((root_id)) ] || fail "the overlay's corner does not lead to the desktop"
[ "$(pointer_window 290 514)" = $((overlay_id)) ] || fail "the overlay's frame is not the overlay"

# Keys typed while the overlay has the focus reach the show, and the exit
# key (Escape here) makes the overlay the active window again: with the
# intro raised above it and the overlay focused, Escape raises the overlay
# and the show fades out and ends.
xdotool windowraise "$intro_id"
for _ in $(seq 20); do [ "$(top_window)" = "$intro_id" ] && break; sleep 0.1; done
[ "$(top_window)" = "$intro_id" ] || fail "the intro window could not be raised above the overlay"
xdotool windowfocus "$overlay_id"
sleep 0.3
# Held for a few frames: the show reads which keys are down once a frame.
xdotool keydown Escape
sleep 0.3
xdotool keyup Escape
raised=0
for _ in $(seq 50); do
  [ "$(top_window)" = "$overlay_id" ] && { raised=1; break; }
  sleep 0.1
done
[ "$raised" = 1 ] || fail "the exit key did not raise the overlay"
for _ in $(seq 100); do kill -0 "${pids[1]}" 2>/dev/null || break; sleep 0.1; done
kill -0 "${pids[1]}" 2>/dev/null && fail "Escape typed into the overlay did not end the show"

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
