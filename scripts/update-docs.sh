#!/usr/bin/env bash
# Rewrites the field tables of docs/manifest.md from the player's field table
# (kalv-pack --field-tables), between the "field tables" markers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh build >/dev/null
tables=$(mktemp)
trap 'rm -f "$tables" docs/manifest.md.tmp' EXIT
build/kalv-pack --field-tables > "$tables"
awk -v tables="$tables" '
  /<!-- field tables: begin/ { print; while ((getline line < tables) > 0) print line; skip = 1; next }
  /<!-- field tables: end/ { skip = 0 }
  !skip { print }
' docs/manifest.md > docs/manifest.md.tmp
mv docs/manifest.md.tmp docs/manifest.md
