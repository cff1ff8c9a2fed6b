#!/usr/bin/env bash
# Configures and builds kalv into build/ (or the folder given as $1 with extra
# CMake arguments after it). KALV_TARGETS="kalv kalv-pack" builds only those.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
if [ -n "${KALV_TARGETS:-}" ]; then
  # shellcheck disable=SC2086
  cmake --build "$dir" -j "${KALV_JOBS:-$(nproc)}" --target ${KALV_TARGETS}
else
  cmake --build "$dir" -j "${KALV_JOBS:-$(nproc)}"
fi
