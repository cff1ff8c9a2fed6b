#!/usr/bin/env bash
# The X server ends in the middle of a show: the player says so in one line
# of its own (not Xlib's report), ends with code 1, and the show's clean-up
# still runs: the description's delete flag removes the temporary folder.
# Skipped (exit 77) when Xvfb or the X tools are missing.
# Usage: xvfb_display_lost_test.sh BUILD
set -u
build=$1
. "$(dirname "$0")/xvfb_common.sh"
require_tools Xvfb xwininfo
fail() { echo "FAIL: $*"; exit 1; }

cat >"$work/lost.toml" <<'TOML'
[settings]
FadeOn = 0
DisplayMode = 0
Width = 320
Height = 240
Title = "DISPLAY LOST"

[slots]
DeleteTempFolder = 1
TOML
"$build/kalv-pack" "$work/lost.toml" -o "$work/lost.kalv" >/dev/null || fail "the test demo could not be packed"

# A temporary folder with a tune file in it, as a music pack leaves it.
temp=$work/tmp/Hollowfen-$(id -u)
mkdir -p "$temp/KALV"
chmod 700 "$temp" "$temp/KALV"
echo tune >"$temp/KALV/0.tmp"

start_xvfb
xvfb_pid=${pids[0]}
XDG_RUNTIME_DIR= TMPDIR=$work/tmp "$build/kalv" "$work/lost.kalv" -M --seconds=60 >"$work/out" 2>"$work/err" &
kalv_pid=$!
pids+=("$kalv_pid")
shown=""
for _ in $(seq 200); do
  xwininfo -root -tree 2>/dev/null | grep -q '"DISPLAY LOST"' && { shown=1; break; }
  sleep 0.1
done
[ -n "$shown" ] || fail "no window: $(head -3 "$work/err")"
sleep 0.5  # a few frames shown
{ kill -9 "$xvfb_pid"; wait "$xvfb_pid"; } 2>/dev/null
for _ in $(seq 100); do kill -0 "$kalv_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$kalv_pid" 2>/dev/null && fail "the player still runs without its display"
wait "$kalv_pid"
code=$?
[ "$code" = 1 ] || fail "exit code $code, not 1: $(cat "$work/err")"
[ "$(cat "$work/err")" = "kalv: the display was lost during the show" ] || fail "stderr is not one line of the player's: $(cat "$work/err")"
[ -e "$temp/KALV" ] && fail "the temporary folder was not deleted"
[ -d "$temp" ] || fail "the folder above the temporary folder was deleted too"
echo "ok"
