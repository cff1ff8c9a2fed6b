#!/usr/bin/env bash
# Builds the platform library with the wide pixel loops left out
# (-DKALV_WIDE_LOOPS=OFF) and runs the pixel tests on the portable loops
# alone: the loops that every wide one is held against must themselves draw
# the expected pictures.
#   bash scripts/test-portable-loops.sh [BUILD-DIR]   (default build-portable)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-portable}
KALV_TARGETS=kalv_pixel_tests bash scripts/build.sh "$dir" -DKALV_WIDE_LOOPS=OFF -DKALV_BUILD_BENCH=OFF
"$dir/tests/kalv_pixel_tests"
