#!/usr/bin/env bash
# What the player writes on stderr with a display (a virtual X server) and
# no sound card: its own line saying the show is silent, nothing of the
# sound library's. Each case runs in an environment of its own (env -i), so
# no session's sound server or Wayland socket takes part. Skipped (exit 77)
# when Xvfb is missing or the machine has a sound device the cases would
# open. Usage: xvfb_stderr_test.sh BUILD
set -u
build=$1
. "$(dirname "$0")/xvfb_common.sh"
require_tools Xvfb
if [ -e /dev/dsp ] || { [ -r /proc/asound/cards ] && ! grep -q "no soundcards" /proc/asound/cards; }; then
  echo "skipped: this machine has a sound card"
  exit 77
fi
start_xvfb
mkdir -p "$work/run"

# expected stderr | exit code | environment | arguments
cases=(
  "kalv: no sound card: playing without sound|0||--window --frames=30"
  "kalv: no sound card: playing without sound|0|XDG_RUNTIME_DIR=$work/run|--window --frames=30"
  "|0|SDL_AUDIODRIVER=dummy|--window --frames=30"
  "|0||--dump-settings"
  "|0|XDG_RUNTIME_DIR=$work/run|--window --dump-settings"
)
failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r want_err want_code environment arguments <<<"$c"
  # The leak check is off: in a build with the sanitizers, the libraries
  # behind a window (D-Bus, the GL driver) keep memory to the end, which
  # would be reported on stderr as the player's.
  # shellcheck disable=SC2086 # the fields are lists of words
  env -i HOME="$work" TMPDIR="$work" DISPLAY="$DISPLAY" ASAN_OPTIONS=detect_leaks=0 $environment \
    "$build/kalv" $arguments \
    >/dev/null 2>"$work/err" </dev/null
  code=$?
  if [ "$(cat "$work/err")" != "$want_err" ] || [ "$code" != "$want_code" ]; then
    echo "FAIL: $environment kalv $arguments: exit $code (want $want_code), stderr:"
    sed 's/^/  | /' "$work/err"
    echo "  want: $want_err"
    failed=1
  fi
done
[ "$failed" = 0 ] && echo "ok"
exit "$failed"
