#!/usr/bin/env bash
# The WebAssembly player against the native one: installs the toolchain,
# builds the libraries and build-web/kalv.wasm, checks its SIMD pixel loops
# against the portable ones, plays the default intro and every showcase
# headless with both (the wasm one under node's WASI), then random
# descriptions of kalv-soak, and compares every frame PNG and WAV file byte
# for byte; then feeds both the same broken pictures, whose decoders leave
# through longjmp, and compares what they say.
#   bash scripts/web-test.sh
# KALV_WEB_FRAMES sets the frames per show (default 600; the default intro
# plays half as many, the random ones a fifth); KALV_WEB_RANDOM the number of
# random descriptions (default 24).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
frames=${KALV_WEB_FRAMES:-600}
random=${KALV_WEB_RANDOM:-24}

bash scripts/install-deps.sh --web
node_major=$(node -p 'process.versions.node.split(".")[0]')
if [ "$node_major" -lt 20 ]; then
  echo "web-test: node 20 or later needed for its WASI (found $(node --version))" >&2
  exit 1
fi
bash scripts/build.sh build
bash scripts/web-deps.sh build-web
bash scripts/build.sh build-web -DKALV_WEB=ON -DCMAKE_BUILD_TYPE=Release
wasm=$PWD/build-web/kalv.wasm
echo "web-test: kalv.wasm $(stat -c %s "$wasm") bytes, $(gzip -9 -c "$wasm" | wc -c) gzipped"

# The SIMD pixel loops must write the bytes of the portable ones.
wide_loops=0
node --no-warnings scripts/run-wasi.mjs build-web/kalv_wide_loops_check.wasm || wide_loops=1

shows=()
for dir in build/demos/*/; do
  name=$(basename "$dir")
  [ -f "$dir/$name.kalv" ] && shows+=("$dir/$name.kalv")
done
if [ "${#shows[@]}" -eq 0 ]; then
  echo "web-test: no showcases in build/demos" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/random"
[ "$random" -gt 0 ] && build/kalv-soak --write "$work/random" 0 "$random" >/dev/null
export KALV_RENDER_JOBS=${KALV_RENDER_JOBS:-$(nproc)}
for build in native wasm; do
  kalv=build/kalv
  [ "$build" = wasm ] && kalv=scripts/kalv-wasi
  {
    KALV_WASM=$wasm bash scripts/render-hashes.sh "$kalv" $((frames / 2)) default
    KALV_WASM=$wasm bash scripts/render-hashes.sh "$kalv" "$frames" "${shows[@]}"
    if [ "$random" -gt 0 ]; then
      KALV_WASM=$wasm bash scripts/render-hashes.sh "$kalv" $((frames / 5)) "$work"/random/*.kalv
    fi
  } >"$work/$build.txt"
done

failed=0
files=$(wc -l <"$work/native.txt")
if ! cmp -s "$work/native.txt" "$work/wasm.txt"; then
  failed=1
  echo "web-test: frames or sound differ between the native and the wasm player:"
  diff "$work/native.txt" "$work/wasm.txt" | sed -n 's/^> [0-9a-f]*  //p' | head -40
elif [ "$files" -lt $((frames / 2 + 1)) ]; then
  failed=1
  echo "web-test: only $files files rendered"
else
  echo "web-test: $files frame and WAV files of the default intro, ${#shows[@]} showcases and $random random" \
    "descriptions byte-identical"
fi

# Broken pictures: a truncated PNG, a JPEG without an image, a JPEG without
# its scan.
head -c 300 "$(find build/demos/default -name '*.png' | head -n1)" >"$work/cut.png"
printf '\xff\xd8\xff\xd9' >"$work/empty.jpg"
printf '\xff\xd8\xff\xc0\x00\x11\x08\x00\x10\x00\x10\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01\xff\xd9' >"$work/noscan.jpg"
refused=0
for picture in cut.png empty.jpg noscan.jpg; do
  native=$(cd "$work" && "$root/build/kalv" --headless --frames=1 --desktop-image="$picture" 2>&1 || echo "exit $?")
  web=$(cd "$work" && KALV_WASM=$wasm "$root/scripts/kalv-wasi" --headless --frames=1 --desktop-image="$picture" 2>&1 ||
    echo "exit $?")
  # The decoder's own words (after "PNG: " or "JPEG: ") show it got as far
  # as its error handler and back.
  if [ "$native" = "$web" ] && [[ "$native" == *"$picture is not a PNG, JPEG or BMP picture: "*G:* ]]; then
    refused=$((refused + 1))
  else
    failed=1
    printf 'web-test: %s: native said\n  %s\nwasm said\n  %s\n' "$picture" "$native" "$web"
  fi
done
echo "web-test: $refused of 3 broken pictures refused alike"
if [ "$wide_loops" -ne 0 ]; then
  failed=1
  echo "web-test: the SIMD pixel loops differ from the portable ones"
fi
exit "$failed"
