#!/usr/bin/env bash
# How the frame cost grows with the customers and with the tables, each measured with the other
# held still (bench/README.md, "How the cost grows"):
#   bench/cost_growth.sh SIM FLOOR OUT_DIR      prints "fit: ...", "customers: ..." and "tables: ..."
# - customers: the saved full FLOOR with the customer pool capped at 2, 4, 6, 8 and 10 (the
#   content's customers.poolSize, in copies of the assets beside SIM);
# - tables: the floors the optimiser builds in 3, 8 and 15 minutes and the saved full FLOOR, with
#   the pool capped at 3, which every one of them keeps full.
# Each point is a callgrind pair (0 and 1 measured minutes after a warm-up, the bot's hands off
# after it, so the measured minute is the game alone); instructions per frame, least squares
# a + slope x (customers shown or tables). The points go to OUT_DIR/cost-growth.txt.
set -uo pipefail
SIM=$1 FLOOR=$2 OUT=$3
mkdir -p "$OUT"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
ASSETS=$(cd "$(dirname "$SIM")/assets" && pwd -P)
value() { grep -oE "\"$2\": *-?[0-9.e+-]+" "$1" | head -1 | sed -E 's/.*: *//'; }

assets_with_pool() {  # assets_with_pool N -> a copy of the assets whose customer pool holds N
  local d="$WORK/assets-$1"
  if [ ! -d "$d" ]; then
    cp -rL "$ASSETS" "$d"
    sed -i -E "s/\"poolSize\": *[0-9]+/\"poolSize\": $1/" "$d/content/scene.json"
  fi
  echo "$d"
}

point() {  # point NAME POOL WARMUP floor|fresh -> "tables customers instructions-per-frame"
  local name=$1 pool=$2 w=$3 from=$4 assets m
  assets=$(assets_with_pool "$pool")
  for m in 0 1; do
    local data="$WORK/$name-data$m"
    rm -rf "$data"
    [ "$from" = floor ] && cp -r "$FLOOR" "$data"
    SHOPFRONT_ASSETS="$assets" valgrind --tool=callgrind --callgrind-out-file="$WORK/$name-$m.out" \
      "$SIM" --full-load --bot optimiser --warmup "$w" --minutes "$m" --hands-off --data-dir "$data" \
      --report "$WORK/$name-$m.json" > "$WORK/$name-$m.log" 2>&1 &
  done
  wait
  local a b fa fb
  a=$(grep -o 'refs: *[0-9,]*' "$WORK/$name-0.log" | tr -dc 0-9)
  b=$(grep -o 'refs: *[0-9,]*' "$WORK/$name-1.log" | tr -dc 0-9)
  fa=$(value "$WORK/$name-0.json" frames); fb=$(value "$WORK/$name-1.json" frames)
  echo "$(value "$WORK/$name-1.json" tablesOnFloor) $(value "$WORK/$name-1.json" measuredCustomersShown)" \
    "$(awk -v a="$a" -v b="$b" -v fa="$fa" -v fb="$fb" 'BEGIN {printf "%.0f", (b - a) / (fb - fa)}')"
}

# fit COLUMN < points -> "a + slope" of y (third column) over the given column
fit() {
  awk -v col="$1" '{x = $col; y = $3; n++; sx += x; sy += y; sxx += x * x; sxy += x * y}
    END {d = n * sxx - sx * sx; if (n < 2 || d == 0) {print "- -"; exit}
         s = (n * sxy - sx * sy) / d; printf "%.0f %.1f\n", (sy - s * sx) / n, s}'
}

: > "$OUT/cost-growth.txt"
for pool in 2 4 6 8 10; do
  echo "customers $(point "pool$pool" "$pool" 2 floor) pool=$pool" >> "$OUT/cost-growth.txt"
done
for w in 3 8 15 full; do
  if [ "$w" = full ]; then p=$(point tables-full 3 2 floor); else p=$(point "tables-w$w" 3 "$w" fresh); fi
  echo "tables $p warmup=$w" >> "$OUT/cost-growth.txt"
done
# The columns after the label: tables, customers shown, instructions per frame.
pts() { grep "^$1 " "$OUT/cost-growth.txt" | cut -d' ' -f2-; }
read -r ca cs < <(pts customers | fit 2)
# The tables' points still differ a little in customers shown: that share comes off first.
read -r _ ts < <(pts tables | awk -v c="$cs" '{print $1, $2, $3 - c * $2}' | fit 1)
full=$(pts customers | head -1 | cut -d' ' -f1)
base=$(awk -v a="$ca" -v t="$ts" -v n="$full" 'BEGIN {printf "%.0f", a - t * n}')
list() { pts "$1" | awk -v what="$1" '{printf "%s%s", (NR > 1 ? "; " : ""), (what == "customers" ? sprintf("%.1f customers: %d", $2, $3) : sprintf("%d tables (%.1f customers): %d", $1, $2, $3))}'; }
echo "fit: $base + $ts·tables + $cs·customers instructions a frame"
echo "customers: $ca + $cs·customers on $full tables (points: $(list customers))"
echo "tables: $ts a table, pool of 3 (points: $(list tables))"
