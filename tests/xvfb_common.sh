# Shared by the Xvfb checks (sourced): the tools they need, a work folder
# removed at the end with every process started, and a virtual X server.

# require_tools TOOL...: exit 77 (skipped) when one is missing.
require_tools() {
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "skipped: $tool is missing (apt-get install xvfb x11-utils x11-apps x11-xserver-utils xdotool)"
      exit 77
    fi
  done
}

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# start_xvfb [XVFB-OPTION...]: a 1280 x 1024 screen on a free display
# number (Xvfb writes the one it took); sets DISPLAY, and the dummy sound
# driver for SDL.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp "$@" 3>"$work/display" 2>/dev/null &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
  export DISPLAY=":$(tr -d '\n' <"$work/display")"
  export SDL_AUDIODRIVER=dummy
}
