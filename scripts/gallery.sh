#!/usr/bin/env bash
# Renders the gallery: for the default intro and every showcase, a few frames
# played headless, shrunk to half size into docs/gallery/, and
# docs/gallery.md showing them.
#   bash scripts/gallery.sh                    builds build/, writes docs/
#   bash scripts/gallery.sh --build=DIR --out=DIR
#     plays the shows of an existing build (nothing is built) and writes
#     OUT/gallery.md and OUT/gallery/; the gallery test renders it this way
#     and compares the result with the committed docs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=""
out="$root/docs"
for arg in "$@"; do
  case "$arg" in
    --build=*) build=${arg#--build=} ;;
    --out=*) out=${arg#--out=} ;;
    *) echo "gallery.sh: unknown option '$arg'" >&2; exit 2 ;;
  esac
done
if [ -z "$build" ]; then
  build="$root/build"
  (cd "$root" && bash scripts/build.sh build >/dev/null)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$out/gallery"
mkdir -p "$out/gallery"
md="$out/gallery.md"
{
  echo "# Gallery"
  echo
  echo "Frames of the default intro and of each showcase demo, played headless"
  echo "(\`bash scripts/gallery.sh\` renders them again; a test checks that these"
  echo "pictures are what the build renders)."
} > "$md"
# The default intro is the one built into the player; every other packed
# description under demos/ is a showcase.
shows=("default:")
for block in "$build"/demos/*/*.kalv; do
  name=$(basename "$block" .kalv)
  [ "$name" = default ] && continue
  shows+=("$name:$block")
done
for show in "${shows[@]}"; do
  name=${show%%:*}
  block=${show#*:}
  mkdir -p "$work/$name"
  # Frames 150, 300 and 450: after the opening fade, then as the show moves.
  if ! "$build/kalv" $block --headless --frames=451 --png="$work/$name" --png-every=150 >/dev/null 2>"$work/$name.log"; then
    echo "gallery.sh: $name did not play:" >&2
    cat "$work/$name.log" >&2
    exit 1
  fi
  {
    echo
    echo "## $name"
    echo
  } >> "$md"
  for frame in 150 300 450; do
    src=$(printf "%s/%s/frame_%06d.png" "$work" "$name" "$frame")
    if [ ! -f "$src" ]; then
      echo "gallery.sh: $name wrote no frame $frame" >&2
      exit 1
    fi
    "$build/tools/shrink_png" "$src" "$out/gallery/${name}_${frame}.png"
    echo "![${name} frame ${frame}](gallery/${name}_${frame}.png)" >> "$md"
  done
done
echo "gallery: $(ls "$out/gallery" | wc -l) frames in $out/gallery/"
