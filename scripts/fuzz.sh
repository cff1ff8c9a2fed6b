#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang into build-fuzz/ and runs
# each for SECONDS seconds (default 60), starting from its seed corpus in
# fuzz/corpus/<target>/. New inputs found go to build-fuzz/corpus/<target>/,
# crashes to build-fuzz/crashes/. Ends with exit 1 when any target failed.
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
# KALV_JOBS limits the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
dir=build-fuzz
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALV_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$dir" -j "${KALV_JOBS:-$(nproc)}"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
mkdir -p "$dir/crashes"
failed=()
for target in "${targets[@]}"; do
  name=${target%_fuzz}
  work="$dir/corpus/$name"
  mkdir -p "$work"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds+=("fuzz/corpus/$name")
  log="$dir/$target.log"
  echo "fuzz: $target for ${seconds}s"
  # -malloc_limit_mb: outside input must stay within a few hundred MB, so
  # one allocation near 1 GB is a finding. The process's resident size is
  # given more room: the sanitizer keeps freed memory in quarantine and its
  # allocator holds on to what a run of large pictures used, so the resident
  # size grows over a run although little is live (a 24 MB heap at 1 GB was
  # seen).
  if ! ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1:quarantine_size_mb=64:release_to_os_interval_ms=500 \
      UBSAN_OPTIONS=print_stacktrace=1 \
      "$dir/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=3072 -malloc_limit_mb=1024 \
      -timeout=25 -artifact_prefix="$dir/crashes/$target-" -print_final_stats=1 \
      "$work" "${seeds[@]}" >"$log" 2>&1; then
    failed+=("$target")
    tail -n 40 "$log"
  fi
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "$log" | sed "s/^/  /" || true
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]} (inputs in $dir/crashes/)"
  exit 1
fi
echo "fuzz: all ${#targets[@]} targets ran clean"
