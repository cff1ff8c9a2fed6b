#!/usr/bin/env bash
# The live preview in a window: a change to the manifest restarts the show in
# the same X window (the new title on the same window id), and a manifest
# that does not pack leaves that window and its show in place.
# Skipped (exit 77) when Xvfb or the X tools are missing.
# Usage: xvfb_watch_test.sh BUILD
set -u
build=$1
. "$(dirname "$0")/xvfb_common.sh"
require_tools Xvfb xwininfo
fail() { echo "FAIL: $*"; exit 1; }

manifest() {
  printf '[settings]\nFadeOn = 0\nDisplayMode = 0\nWidth = 320\nHeight = 240\nTitle = "%s"\n%s\n' "$1" "${2:-}" \
    >"$work/m.toml.part"
  mv "$work/m.toml.part" "$work/m.toml"
}
# window_id TITLE: the id of the window with that title, or nothing.
window_id() { xwininfo -root -tree 2>/dev/null | grep "\"$1\"" | awk '{print $1}' | head -1; }
wait_for_window() {
  for _ in $(seq 300); do
    id=$(window_id "$1")
    [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.1
  done
}

manifest "WATCH ONE"
start_xvfb
mkdir -p "$work/tmp"
# A windowed run's system libraries (D-Bus under SDL) keep memory to the end
# in any show, so a sanitizer build's leak report is left out of the exit code.
ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0 TMPDIR=$work/tmp "$build/kalv" --watch "$work/m.toml" -M --window >"$work/out" 2>"$work/err" &
kalv_pid=$!
pids+=("$kalv_pid")
first=$(wait_for_window "WATCH ONE")
[ -n "$first" ] || fail "no window: $(head -3 "$work/err")"

manifest "WATCH TWO"
second=$(wait_for_window "WATCH TWO")
[ -n "$second" ] || fail "the show did not restart: $(head -3 "$work/err")"
[ "$first" = "$second" ] || fail "the restarted show opened window $second instead of keeping $first"

manifest "WATCH THREE" "Bogus = 1"
for _ in $(seq 100); do grep -q "unknown setting 'Bogus'" "$work/err" && break; sleep 0.1; done
grep -q "m.toml:7: unknown setting 'Bogus'" "$work/err" || fail "no packing error line: $(cat "$work/err")"
sleep 0.5
kill -0 "$kalv_pid" 2>/dev/null || fail "the preview ended after a packing error"
[ "$(window_id "WATCH TWO")" = "$first" ] || fail "the last good show's window is gone"
kill -TERM "$kalv_pid"
wait "$kalv_pid"
code=$?
[ "$code" = 0 ] || fail "exit code $code after SIGTERM, not 0: $(cat "$work/err")"
[ -z "$(ls -A "$work/tmp")" ] || fail "the preview left its temporary folder: $(ls "$work/tmp")"
echo "ok"
