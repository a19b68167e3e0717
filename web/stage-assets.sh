#!/usr/bin/env bash
# The assets as the browser build packs them: the same files, with the fonts cut down to the
# scripts and symbols the game can show (Latin, Greek, Cyrillic, punctuation, currency signs,
# arrows and common symbols), which halves the download. The desktop keeps the whole fonts.
#   web/stage-assets.sh ASSETS_DIR OUT_DIR
set -euo pipefail
src=$1 out=$2
rm -rf "$out.new"
cp -r "$src" "$out.new"
ranges="U+0020-007E,U+00A0-024F,U+0300-036F,U+0370-03FF,U+0400-04FF,U+2000-206F,U+20A0-20CF,U+2100-214F"
ranges+=",U+2190-21FF,U+2200-22FF,U+2300-23FF,U+25A0-25FF,U+2600-26FF,U+2700-27BF,U+FFFD"
for f in "$out.new"/fonts/*.ttf; do
  /usr/bin/python3 -m fontTools.subset "$f" --unicodes="$ranges" --layout-features='*' --notdef-outline \
    --name-IDs='*' --name-languages='*' --output-file="$f.cut" 2>/dev/null
  mv "$f.cut" "$f"
done
rm -rf "$out"
mv "$out.new" "$out"
