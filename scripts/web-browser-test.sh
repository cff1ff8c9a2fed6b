#!/usr/bin/env bash
# The page in a real browser: builds the site (scripts/web.sh --build-only
# unless KALV_WEB_BUILT=1), serves it on a free port of 127.0.0.1, and drives
# Debian's chromium with puppeteer-core (installed with npm into
# build-web/node_modules; it downloads no browser). Screenshots of the page
# and the screenshot download go to build-web/test-output/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-deps.sh --browser
[ "${KALV_WEB_BUILT:-0}" = 1 ] || bash scripts/web.sh --build-only
if [ ! -d build-web/node_modules/puppeteer-core ]; then
  PUPPETEER_SKIP_DOWNLOAD=1 npm install --no-audit --no-fund --prefix build-web puppeteer-core@22 >/dev/null
fi
out=$root/build-web/test-output
rm -rf "$out"
mkdir -p "$out"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/site >"$out/server.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null && break
  sleep 0.1
done
# The test sits in build-web so that node finds puppeteer-core beside it.
cp web/test/browser_test.mjs build-web/browser_test.mjs
SITE=$root/build-web/site timeout 300 node build-web/browser_test.mjs "http://127.0.0.1:$port" "$out"
echo "web-browser-test: screenshots in $out"
