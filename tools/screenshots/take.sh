#!/usr/bin/env bash
# Screenshots of the game's main windows in a real window under Xvfb.
#   tools/screenshots/take.sh [OUT_DIR]   (default: out/screenshots)
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${1:-out/screenshots}
build=${BUILD_DIR:-build}
mkdir -p "$out"
save=$(mktemp -d)
trap 'rm -rf "$save"' EXIT
# A shop with a few tables, built by the casual bot through taps.
"$build/shopfront-sim" --data-dir "$save" --bot casual --minutes 20 --seed 5 > /dev/null
script="$save/tour.sim"
sed "s#SHOTS#$(realpath "$out")#g" tools/screenshots/tour.sim > "$script"
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/shopfront" --data-dir "$save" --scene 1 --seed 3 --script "$script"
echo "screenshots in $out"
