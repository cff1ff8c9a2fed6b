#!/usr/bin/env bash
# Rewrites the field tables of docs/manifest.md from the player's field table
# (kalv-pack --field-tables), between the "field tables" markers, copies
# the manual pages the build made into docs/ and draws the picture of the
# character-set layout from the default intro's 16-pixel set.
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
# The manual pages, made by the build from the programs' --help texts.
cp build/man/kalv.1 build/man/kalv-pack.1 docs/
# The character-set layout, drawn from the 16-pixel set the build renders.
build/tools/charset_layout build/demos/default/charset16.png 16 build/demos/default/charset8.png docs/charset_layout.png
