#!/usr/bin/env bash
# Installs, builds and plays the built-in default intro: in a window when a
# display is available, else rendered headless to PNG frames and a WAV file.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
KALV_TARGETS="kalv kalv-pack" bash scripts/build.sh build
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/kalv "$@"
fi
out=${KALV_OUT:-out}
mkdir -p "$out"
./build/kalv --headless --seconds=10 --png="$out" --png-every=10 --wav="$out/intro.wav" \
  --export="$out/intro.mp4" "$@"
echo "kalv: no display; frames, sound and a video (intro.mp4) written to $out/"
