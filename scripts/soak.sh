#!/usr/bin/env bash
# Builds kalv under AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and plays N random descriptions (default 1000) for FRAMES frames
# each (default 300), spread over parallel jobs. Any sanitizer report ends
# its job with a failure; the script then exits 1.
#   bash scripts/soak.sh [N] [FRAMES]
# KALV_JOBS sets the number of parallel jobs (default: the number of CPUs).
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-1000}
frames=${2:-300}
jobs=${KALV_JOBS:-$(nproc)}
bash scripts/build.sh build-asan -DKALV_SANITIZE=ON -DKALV_BUILD_BENCH=OFF
mkdir -p build-asan/soak
per=$(( (count + jobs - 1) / jobs ))
pids=()
for ((j = 0; j < jobs; ++j)); do
  first=$(( j * per ))
  n=$(( count - first < per ? count - first : per ))
  [ "$n" -gt 0 ] || break
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    build-asan/kalv-soak "$first" "$n" "$frames" >"build-asan/soak/job$j.log" 2>&1 &
  pids+=($!)
done
failed=0
for ((j = 0; j < ${#pids[@]}; ++j)); do
  if ! wait "${pids[$j]}"; then
    failed=1
    echo "soak: job $j failed:"
    tail -n 30 "build-asan/soak/job$j.log"
  fi
done
cat build-asan/soak/job*.log | grep '^soak:' || true
if [ "$failed" -ne 0 ]; then exit 1; fi
echo "soak: $count shows of $frames frames, nothing found"
