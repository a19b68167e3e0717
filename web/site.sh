#!/usr/bin/env bash
# Puts the page and the game's build together in $WEB_DIR/site, ready for any static web host;
# the offline cache's list and name come from the files themselves.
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
files=$(cd "$SITE.new" && ls | sort)
build=$(cd "$SITE.new" && cat $files | sha256sum | cut -c1-16)
list=$(printf '%s\n' "./" $files | sed 's/.*/"&"/' | paste -sd, -)
sed -e "s/@BUILD@/$build/" -e "s|@FILES@|[$list]|" web/shell/sw.js >"$SITE.new/sw.js"
rm -rf "$SITE"
mv "$SITE.new" "$SITE"
echo "Web build $build in $SITE"
