#!/usr/bin/env bash
# Backdrop mode 4 on a virtual X server: the window shows the desktop it was
# opened over, pixel for pixel, at the place it lies. The desktop is a
# two-colour pattern of 7 x 5 cells (xsetroot), so a shifted or scaled
# picture, a black one or a plain colour does not pass. Skipped (exit 77)
# when Xvfb or the X tools are missing. Usage: xvfb_backdrop_test.sh BUILD
# (-noreset: the server would reset the desktop when xsetroot, its only
# client, disconnects.)
set -u
build=$1
source_dir=$(cd "$(dirname "$0")/.." && pwd)
pixel=$build/tools/xwd_pixel
. "$(dirname "$0")/xvfb_common.sh"
require_tools Xvfb xwininfo xsetroot xwd
[ -x "$pixel" ] || { echo "FAIL: $pixel is not built"; exit 1; }
fail() { echo "FAIL: $*"; exit 1; }

"$build/kalv-pack" "$source_dir/tests/data/desktop_backdrop/manifest.toml" -o "$work/backdrop.kalv" ||
  fail "the test demo could not be packed"

start_xvfb -noreset
xsetroot -mod 7 5 -fg '#3366CC' -bg '#CC9933' || fail "xsetroot could not paint the desktop"

# Sample points over the window's area: a grid of 16 x 12 points.
points() {  # x0 y0: the window's top-left corner on the screen
  for j in $(seq 0 11); do
    for i in $(seq 0 15); do echo "$(($1 + 3 + i * 20 + j % 3)) $(($2 + 2 + j * 20 + i % 4))"; done
  done
}
xwd -root -silent >"$work/desktop.xwd" || fail "no screenshot of the desktop"

"$build/kalv" "$work/backdrop.kalv" -M --seconds=30 >"$work/out" 2>&1 &
pids+=($!)
line=""
for _ in $(seq 200); do
  line=$(xwininfo -root -tree 2>/dev/null | grep -E '"DESKTOP BACKDROP".* 320x240\+' | head -1)
  [ -n "$line" ] && break
  sleep 0.1
done
[ -n "$line" ] || fail "no 320 x 240 window"
geometry=$(echo "$line" | grep -oE '320x240\+[0-9]+\+[0-9]+' | head -1)
x0=$(echo "$geometry" | cut -d+ -f2)
y0=$(echo "$geometry" | cut -d+ -f3)
mapfile -t coords < <(points "$x0" "$y0" | tr ' ' '\n')
mapfile -t want < <("$pixel" "$work/desktop.xwd" "${coords[@]}")
[ "$(printf '%s\n' "${want[@]}" | sort -u | wc -l)" = 2 ] || fail "the desktop pattern has not two colours: ${want[*]:0:8}"

# The window may take a few frames to show its first picture.
same=0
for _ in $(seq 50); do
  xwd -root -silent >"$work/shot.xwd" 2>/dev/null || { sleep 0.2; continue; }
  kill -0 "${pids[1]}" 2>/dev/null || fail "the show ended early: $(head -3 "$work/out")"
  mapfile -t got < <("$pixel" "$work/shot.xwd" "${coords[@]}")
  same=0
  for k in "${!want[@]}"; do [ "${got[$k]}" = "${want[$k]}" ] && same=$((same + 1)); done
  [ "$same" = "${#want[@]}" ] && break
  sleep 0.2
done
[ "$same" = "${#want[@]}" ] || fail "the window shows the desktop at $same of ${#want[@]} points (e.g. want ${want[*]:0:4}, got ${got[*]:0:4})"
echo "ok"
