#!/usr/bin/env bash
# Builds the player's web page into build-web/site/ and serves it on
# 127.0.0.1:
#   bash scripts/web.sh [--port=N] [--build-only]
# The native build (build/) packs the default intro and the showcases; the
# libraries are cross-built from Debian's sources (scripts/web-deps.sh); the
# page's module is kalv-page.wasm. The demos the native build packed (the
# default intro and the showcases) are copied to site/demos/, to be opened as
# ?demo=demos/NAME.kalv or dropped on the page.
set -euo pipefail
cd "$(dirname "$0")/.."
port=8000
serve=1
for arg in "$@"; do
  case $arg in
    --port=*) port=${arg#--port=} ;;
    --build-only) serve=0 ;;
    *) echo "web.sh: unknown option $arg (--port=N, --build-only)" >&2; exit 2 ;;
  esac
done
[[ $port =~ ^[0-9]+$ ]] || { echo "web.sh: --port needs a number" >&2; exit 2; }

bash scripts/install-deps.sh --web
bash scripts/build.sh build
bash scripts/web-deps.sh build-web
cmake -S . -B build-web -G Ninja -DKALV_WEB=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web -j "${KALV_JOBS:-$(nproc)}" --target kalv-page

site=build-web/site
rm -rf "$site"
mkdir -p "$site/demos"
cp web/*.html web/*.css web/*.js "$site/"
cp build-web/kalv-page.wasm "$site/"
for k in build/demos/*/*.kalv; do
  [ -f "$k" ] && cp "$k" "$site/demos/"
done
echo "web.sh: the page is in $site ($(stat -c %s "$site/kalv-page.wasm") bytes of wasm)"
[ "$serve" = 1 ] || exit 0
echo "web.sh: serving http://127.0.0.1:$port/ (Ctrl+C ends)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site"
