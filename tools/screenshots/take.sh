#!/usr/bin/env bash
# Screenshots of every window and state of the game in a real window under Xvfb.
#   tools/screenshots/take.sh [OUT_DIR]   (default: out/screenshots)
# Three runs, each seeded so the pictures come out the same every time:
#   first.sim  a first launch: the loading screen and every tutorial step;
#   tour.sim   a shop the casual bot built: every window, the table panel, move mode, each chest's
#              reward, the ad card, the sale, the promo code, the credits and the quit prompt;
#   move.sim   the same shop once it has sold enough: the next shop window, then the move there.
# The promo code and the remote settings come from the dev server on 127.0.0.1.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=$(mkdir -p "${1:-out/screenshots}" && realpath "${1:-out/screenshots}")
build=${BUILD_DIR:-build}
here=tools/screenshots
work=$(mktemp -d)
server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The local stand-in for the promo service and the remote settings, on the first free port.
port=""
for try in 0 1 2 3 4 5 6 7; do
  p=$((20000 + ($$ + try * 997) % 20000))
  "$build/shopfront-devserver" --port "$p" --codes "$here/codes.json" > "$work/devserver.log" 2>&1 &
  server=$!
  sleep 0.3
  if kill -0 "$server" 2>/dev/null; then port=$p; break; fi
  wait "$server" 2>/dev/null || true
  server=""
done
[ -n "$port" ] || { echo "the dev server did not start:"; cat "$work/devserver.log"; exit 1; }
services=(--promo-url "http://127.0.0.1:$port/api.php?code=" --remote-config-url "http://127.0.0.1:$port/config.json"
          --analytics-url "")

failed=0
play() {  # play SCRIPT DATA_DIR SCENE
  sed "s#SHOTS#$out#g" "$here/$1" > "$work/$1"
  if ! xvfb-run -a -s "-screen 0 1280x1024x24" "$build/shopfront" --data-dir "$2" --scene "$3" --seed 3 \
      "${services[@]}" --script "$work/$1" > "$work/$1.log" 2>&1; then
    echo "$1: some steps failed:"
    grep -E "failed|Script:" "$work/$1.log" | tail -20
    failed=1
  fi
}

# 1. A first launch.
mkdir -p "$work/first"
play first.sim "$work/first" 0

# 2. A shop with a few tables, built by the casual bot through taps.
mkdir -p "$work/shop"
"$build/shopfront-sim" --data-dir "$work/shop" --bot casual --minutes 20 --seed 5 > /dev/null
cp -r "$work/shop" "$work/ready"
play tour.sim "$work/shop" 1

# 3. The same shop with the next one paid for in sales and money: the second shop's targets, as
#    the content sets them.
second() { awk -F'[:,]' -v key="\"$1\"" '$1 ~ key {n++; if (n == 2) {gsub(/ /, "", $2); print $2}}' assets/content/shops.json; }
sold=$(second sellProducts); price=$(second price)
sed -i -E "s/\"soldProducts\":[0-9]+/\"soldProducts\":$sold/; s/\"Money\":[0-9]+/\"Money\":$((price + 500))/" \
  "$work/ready/prefs.json"
rm -f "$work/ready/prefs.json.lastgood"
play move.sim "$work/ready" 1

echo "$(ls "$out"/*.png | wc -l) screenshots in $out"
exit $failed
