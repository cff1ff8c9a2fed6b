#!/usr/bin/env bash
# Plays demo files headless and prints one sha256 line per frame PNG and WAV
# file, so that two builds (or two commits) can be compared byte for byte:
#   bash scripts/render-hashes.sh KALV FRAMES DEMO-FILE... > hashes.txt
# A DEMO-FILE named "default" plays the built-in default intro. Every line
# reads "HASH  DEMO/FILE". KALV_RENDER_JOBS sets the parallel jobs (default:
# the number of CPUs).
set -euo pipefail
if [ "$#" -lt 3 ]; then
  echo "usage: render-hashes.sh KALV FRAMES DEMO-FILE..." >&2
  exit 2
fi
kalv=$(realpath "$1")
frames=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

render_one() {
  local kalv=$1 frames=$2 demo=$3 work=$4
  local name
  name=$(basename "$demo" .kalv)
  local out="$work/$name"
  mkdir -p "$out/png"
  local args=()
  [ "$demo" = default ] || args=("$(realpath "$demo")")
  (cd "$out" && "$kalv" "${args[@]}" --headless --frames="$frames" --png=png --wav=sound.wav >/dev/null 2>&1) || true
  (cd "$work" && find "$name" -type f | sort | xargs -r sha256sum) >"$out.hashes"
  rm -rf "$out"
}
export -f render_one

printf '%s\n' "$@" | xargs -P "${KALV_RENDER_JOBS:-$(nproc)}" -I{} bash -c 'render_one "$@"' _ "$kalv" "$frames" {} "$work"
cat "$work"/*.hashes | sort -k2
