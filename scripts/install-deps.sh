#!/usr/bin/env bash
# Installs the Debian packages kalv builds, runs and tests with; with --web
# also those of the WebAssembly build (scripts/web.sh, scripts/web-test.sh);
# with --browser those and the browser the page's test drives
# (scripts/web-browser-test.sh).
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev libpng-dev zlib1g-dev libjpeg62-turbo-dev libtomlplusplus-dev
  libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev libx11-dev libgtk-3-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  clang libclang-rt-dev
  libfreetype-dev fonts-dejavu-core
  xvfb x11-utils x11-apps x11-xserver-utils xdotool
  xa65 libfftw3-dev libzstd-dev
)
if [ "${1:-}" = --web ] || [ "${1:-}" = --browser ]; then
  # clang-16 for wasm32-wasi with its C and C++ libraries; dpkg-dev unpacks
  # the libraries' Debian sources (scripts/web-deps.sh); node runs the result.
  packages+=(clang-16 lld-16 llvm-16 wasi-libc libc++-16-dev-wasm32 libc++abi-16-dev-wasm32
    libclang-rt-16-dev-wasm32 dpkg-dev nodejs)
fi
if [ "${1:-}" = --browser ]; then
  packages+=(chromium)
  # npm fetches puppeteer-core; a node that brings its own npm needs no other.
  command -v npm >/dev/null || packages+=(npm)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
