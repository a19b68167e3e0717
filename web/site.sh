#!/usr/bin/env bash
# Puts the page and the game's build together in $WEB_DIR/site, ready for any static web host;
# the offline cache's list and name come from the files themselves (web/stamp-sw.py).
set -euo pipefail
WEB_DIR=$1
GAME=$WEB_DIR/game
SITE=$WEB_DIR/site
rm -rf "$SITE.new"
mkdir -p "$SITE.new"
cp "$GAME"/shopfront.js "$GAME"/shopfront.wasm "$GAME"/shopfront.data "$SITE.new/"
for f in web/shell/*; do
  [ "$(basename "$f")" = sw.js ] || cp "$f" "$SITE.new/"
done
build=$(python3 web/stamp-sw.py "$SITE.new")
rm -rf "$SITE"
mv "$SITE.new" "$SITE"
echo "Web build $build in $SITE"
