#!/usr/bin/env bash
# Renders the gallery: for the default intro and every showcase, a few frames
# played headless, shrunk to half size into docs/gallery/, and
# docs/gallery.md showing them.
#   bash scripts/gallery.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh build >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf docs/gallery
mkdir -p docs/gallery
{
  echo "# Gallery"
  echo
  echo "Frames of the default intro and of each showcase demo, played headless"
  echo "(\`bash scripts/gallery.sh\` renders them again)."
} > docs/gallery.md
shows=("default:")
for block in build/demos/*/*.kalv; do
  name=$(basename "$block" .kalv)
  [ "$name" = default ] && continue
  shows+=("$name:$block")
done
for show in "${shows[@]}"; do
  name=${show%%:*}
  block=${show#*:}
  mkdir -p "$work/$name"
  # Frames 150, 300 and 450: after the opening fade, then as the show moves.
  ./build/kalv $block --headless --frames=451 --png="$work/$name" --png-every=150 >/dev/null 2>&1 || true
  {
    echo
    echo "## $name"
    echo
  } >> docs/gallery.md
  for frame in 150 300 450; do
    src=$(printf "%s/%s/frame_%06d.png" "$work" "$name" "$frame")
    [ -f "$src" ] || continue
    ./build/tools/shrink_png "$src" "docs/gallery/${name}_${frame}.png"
    echo "![${name} frame ${frame}](gallery/${name}_${frame}.png)" >> docs/gallery.md
  done
done
echo "gallery: $(ls docs/gallery | wc -l) frames in docs/gallery/"
