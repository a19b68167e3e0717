#!/usr/bin/env bash
# Runs every benchmark of bench/README.md and writes the figures to OUT_DIR/summary.md
# (default build/bench-results). Expects a built tree (./dev bench builds it first).
#   [BASE_SIM=PATH | BASE_REF=REV] bench/run_all.sh [OUT_DIR] [--quick]
# --quick skips the callgrind runs (the slowest part, a few minutes). BASE_SIM (another build's
# shopfront-sim) or BASE_REF (a commit to build one from, e.g. main~1) is timed beside this one.
set -uo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
OUT=build/bench-results
QUICK=0
for a in "$@"; do
  case "$a" in
    --quick) QUICK=1 ;;
    *) OUT=$a ;;
  esac
done
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
SIM="$BUILD_DIR/shopfront-sim"
GAME="$BUILD_DIR/shopfront"
SUMMARY="$OUT/summary.md"
WORK=$(mktemp -d)
BASE_SRC=""
# Leaves nothing behind: the scratch folder, and the scratch worktree of BASE_REF if one was made.
cleanup() {
  [ -n "$BASE_SRC" ] && git worktree remove --force "$BASE_SRC" >/dev/null 2>&1
  rm -rf "$WORK"
}
trap cleanup EXIT
XVFB=(xvfb-run -a -s "-screen 0 1280x1024x24")

line() { printf '%s\n' "$*" >> "$SUMMARY"; }
# The middle of the numbers on stdin.
median() { sort -n | awk '{a[NR]=$1} END {if (NR) print a[int((NR+1)/2)]}'; }
# verdict VALUE <=|>= LIMIT -> "met", "missed", or "not measured" when there is no value
verdict() {
  awk -v v="$1" -v op="$2" -v l="$3" 'BEGIN {
    if (v !~ /^-?[0-9.]+([eE][-+]?[0-9]+)?$/) { print "not measured"; exit }
    ok = (op == "<=") ? (v + 0 <= l + 0) : (v + 0 >= l + 0)
    print (ok ? "met" : "missed") }'
}
# 1091268 -> 1,091,268 (whole numbers; anything else is left as it is)
commas() { sed -E ':a; s/(^|[^0-9.])([0-9]+)([0-9]{3})($|[^0-9])/\1\2,\3\4/; ta' <<<"$1"; }
# row FIGURE TARGET MEASURED VERDICT: one line of the summary table
row() { line "| $1 | $2 | $3 | $4 |"; }

{
  echo "# Benchmark figures"
  echo
  echo "Machine: $(nproc) cores ($(awk -F: '/model name/ {print $2; exit}' /proc/cpuinfo | sed 's/^ *//')), load average $(cut -d' ' -f1-3 /proc/loadavg) at the start."
  type=$(grep -m1 '^CMAKE_BUILD_TYPE' "$BUILD_DIR/CMakeCache.txt" | cut -d= -f2)
  echo "Build: ${type:-RelWithDebInfo (the project default)}, commit $(git rev-parse --short HEAD 2>/dev/null || echo '?'), $(date -u '+%Y-%m-%d %H:%M UTC')."
  echo
  echo "| figure | target | measured | |"
  echo "|---|---|---|---|"
} > "$SUMMARY"

# BASE_REF=REV (e.g. main~1, the previous main) and no BASE_SIM: that commit's shopfront-sim is
# built in a scratch worktree and timed beside this build's.
if [ -z "${BASE_SIM:-}" ] && [ -n "${BASE_REF:-}" ]; then
  src="$WORK/base-src"
  echo "building $BASE_REF for the side-by-side timing"
  if git worktree add --detach "$src" "$BASE_REF" > "$OUT/base-build.log" 2>&1 && BASE_SRC="$src" &&
     cmake -S "$src" -B "$src/build" -G Ninja >> "$OUT/base-build.log" 2>&1 &&
     cmake --build "$src/build" --target shopfront-sim -j "${JOBS:-$(nproc)}" >> "$OUT/base-build.log" 2>&1; then
    BASE_SIM="$src/build/shopfront-sim"
    BASE_NAME="$BASE_REF ($(git rev-parse --short "$BASE_REF"))"
  else
    echo "could not build $BASE_REF (see $OUT/base-build.log): no side-by-side timing"
  fi
fi
BASE_NAME=${BASE_NAME:-previous main}

# The full floor: the last (10 x 12) shop with 120 stocked, auto-refilled tables. The optimiser
# plays 30 minutes, then the free cells get tables like the ones it placed and the floor is saved;
# every measured run starts from a copy of that folder (so another build, BASE_SIM, starts from
# the very same floor), with the optimiser keeping it stocked.
FLOOR="$WORK/floor"
"$SIM" --full-load --bot optimiser --warmup 30 --minutes 0 --fill-floor --data-dir "$FLOOR" >/dev/null 2>&1
floor_copy() { local d; d=$(mktemp -d "$WORK/run-XXXXXX"); cp -r "$FLOOR/." "$d/"; echo "$d"; }
FULL=(--full-load --bot optimiser --warmup 2)
# A report value: json_value FILE KEY
json_value() { grep -oE "\"$2\": *-?[0-9.e+-]+" "$1" | head -1 | sed -E 's/.*: *//'; }

# 1. Simulated game seconds per wall second at full load, 60 frames a game second. On a shared
# machine the wall clock moves with the load (by a third from run to run here), so only a ratio
# means much: with BASE_SIM (the previous main's shopfront-sim) the two run in turns, each from a
# copy of the same floor, the one going first alternating, and the medians, the best runs and
# their ratios are given. The measured window is long (WALL_MINUTES game minutes after the
# warm-up, 60 by default: about half a second of wall clock at these speeds, where 2 minutes
# took 0.03 s) so start-up and timer noise stay small; WALL_RUNS turns (9) give the median.
WALL_MINUTES=${WALL_MINUTES:-60}
WALL_RUNS=${WALL_RUNS:-9}
speed_run() {  # speed_run SIM -> "wall-speedup cpu-speedup" of the measured window
  local j="$WORK/speed.json"
  rm -f "$j"
  "$1" "${FULL[@]}" --data-dir "$(floor_copy)" --minutes "$WALL_MINUTES" --report "$j" >/dev/null 2>&1
  if [ -f "$j" ]; then
    echo "$(json_value "$j" measuredSpeedup) $(json_value "$j" measuredCpuSpeedup)"
  else
    echo "- -"
  fi
}
speeds=() cpus=() base=() basecpu=()
for run in $(seq 1 "$WALL_RUNS"); do
  for who in $( [ $((run % 2)) = 1 ] && echo "base ours" || echo "ours base"); do
    if [ "$who" = base ]; then
      [ -n "${BASE_SIM:-}" ] || continue
      read -r w c < <(speed_run "$BASE_SIM")
      base+=("$w") basecpu+=("$c")
    else
      read -r w c < <(speed_run "$SIM")
      speeds+=("$w") cpus+=("$c")
    fi
  done
  echo "sim speed run $run: ${speeds[-1]}x wall (${cpus[-1]}x per CPU s)${BASE_SIM:+; $BASE_NAME ${base[-1]}x (${basecpu[-1]}x)}"
done
round() { awk '{printf "%.0f\n", $1}'; }
m=$(printf '%s\n' "${speeds[@]}" | median | round)
mc=$(printf '%s\n' "${cpus[@]}" | median | round)
all=$(printf '%s\n' "${speeds[@]}" | round | tr '\n' ' ' | sed 's/ $//')
best() { sort -g | tail -1 | round; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}'; }
mx=$(printf '%s\n' "${speeds[@]}" | best)
measured="median ${m}x of $WALL_RUNS runs ($all), best ${mx}x; ${mc}x per main-thread CPU s"
if [ ${#base[@]} -gt 0 ]; then
  mb=$(printf '%s\n' "${base[@]}" | median | round)
  mbc=$(printf '%s\n' "${basecpu[@]}" | median | round)
  mbx=$(printf '%s\n' "${base[@]}" | best)
  measured="$measured; $BASE_NAME in turns: median ${mb}x, best ${mbx}x, ${mbc}x per CPU s; ratio $(ratio "$m" "$mb")x of the medians, $(ratio "$mx" "$mbx")x of the best, $(ratio "$mc" "$mbc")x per CPU s"
else
  measured="$measured; no previous main to compare (set BASE_SIM, or BASE_REF=main~1 to build it)"
fi
row "game s per wall s, full floor, optimiser, 60 frames/game s, $WALL_MINUTES measured minutes" "≥ 10,000x" "$(commas "$measured")" "$(verdict "$m" ">=" 10000)"

# 2. Instructions per game second (callgrind): the same start with 0 and 1 measured minutes;
# the difference over the difference of the game seconds each run reports (the bot may play a
# few frames past a run's end).
cg_rate() {  # cg_rate NAME WARMUP FPS [floor] -> "instructions-per-game-s instructions-per-frame" (+ files)
  local name=$1 w=$2 fps=$3 from=()
  for m in 0 1; do
    # "floor": from the saved full floor; else a fresh full load (the bot's own floor after w minutes)
    if [ "${4:-}" = floor ]; then from=(--data-dir "$(floor_copy)"); else from=(); fi
    valgrind --tool=callgrind --callgrind-out-file="$OUT/callgrind-$name-m$m.out" \
      "$SIM" --full-load --bot optimiser --warmup "$w" --minutes "$m" --fps "$fps" --report "$WORK/$name-$m.json" "${from[@]}" \
      > "$WORK/cg-$name-$m.log" 2>&1 &
  done
  wait
  local a b ga gb fa fb
  a=$(grep -o 'refs: *[0-9,]*' "$WORK/cg-$name-0.log" | tr -dc 0-9)
  b=$(grep -o 'refs: *[0-9,]*' "$WORK/cg-$name-1.log" | tr -dc 0-9)
  ga=$(json_value "$WORK/$name-0.json" gameSeconds); gb=$(json_value "$WORK/$name-1.json" gameSeconds)
  fa=$(json_value "$WORK/$name-0.json" frames); fb=$(json_value "$WORK/$name-1.json" frames)
  awk -v a="$a" -v b="$b" -v ga="$ga" -v gb="$gb" -v fa="$fa" -v fb="$fb" 'BEGIN {printf "%.0f %.0f\n", (b - a) / (gb - ga), (b - a) / (fb - fa)}'
}
if [ "$QUICK" = 0 ] && command -v valgrind >/dev/null; then
  read -r ips60 ipf60 < <(cg_rate full60 2 60 floor)
  read -r ips10 _ < <(cg_rate full10 2 10 floor)
  echo "instructions per game second: $ips60 at 60 fps, $ips10 at 10 fps"
  row "instructions per game s (callgrind), full floor, optimiser, 60 frames/game s" "≤ 1,000,000 (aim 600,000)" "$(commas "$ips60") ($(commas "$ipf60") a frame)" "$(verdict "$ips60" "<=" 1000000)$(awk -v v="$ips60" 'BEGIN {if (v != "" && v + 0 <= 600000) print ", aim met"}')"
  row "the same at 10 frames/game s (\`--fps 10\`)" "-" "$(commas "$ips10")" ""
  callgrind_annotate --inclusive=yes "$OUT/callgrind-full60-m1.out" 2>/dev/null | head -60 > "$OUT/profile-fps60.txt" || true

  # Per customer: what the customers' own code costs (their step, figure and walk animation:
  # once finished animators sleep, the walking customers' are the ones that run), per customer
  # shown and frame, from the measured minute alone.
  incl() {  # incl FILE FUNCTION-SUBSTRING -> inclusive instructions
    callgrind_annotate --inclusive=yes --threshold=100 "$1" 2>/dev/null | grep -F "$2" | grep -v '=>' | head -1 |
      awk '{gsub(/,/, "", $1); print $1}'
  }
  measured() {  # measured FUNCTION -> its inclusive instructions in the measured minute
    local x0 x1
    x0=$(incl "$OUT/callgrind-full60-m0.out" "$1"); x1=$(incl "$OUT/callgrind-full60-m1.out" "$1")
    echo $(( ${x1:-0} - ${x0:-0} ))
  }
  sum=0
  for f in "AI::FixedUpdate()" "CustomerFigure::FixedUpdate()" "CustomerFigure::Update()" "Animator::Update()"; do
    sum=$((sum + $(measured "$f")))
  done
  # The purchase's end event runs inside the animator: the sale, the wallet and the saves it
  # causes, counted apart (they are the shop's, once a purchase, not a customer's frame).
  sale=$(measured "AI::PlayedBuyingAnimation()")
  shown=$(json_value "$WORK/full60-1.json" measuredCustomersShown)
  frames=$(( $(json_value "$WORK/full60-1.json" frames) - $(json_value "$WORK/full60-0.json" frames) ))
  perc() { awk -v s="$1" -v c="$shown" -v f="$frames" 'BEGIN {printf "%.0f", (c > 0 && f > 0) ? s / (c * f) : 0}'; }
  per=$(perc $((sum - sale))); withSale=$(perc "$sum")
  row "instructions per customer per frame (their step, figure and animation; $shown shown on average)" "≤ 800" "$per ($withSale with the sales their purchases make)" "$(verdict "$per" "<=" 800)"

  # How the frame cost grows: the same measure at several warm-ups (fewer tables, fewer
  # customers), and a least-squares fit of instructions per frame = a + b tables + c customers.
  # Customers follow popularity, which follows the floor, so the two inputs move together and
  # the split between b and c is loose; the per-customer figure above is measured directly.
  : > "$OUT/cost-points.txt"
  for w in 3 8 15 30; do
    read -r _ ipf < <(cg_rate "fit$w" "$w" 60)
    t=$(json_value "$WORK/fit$w-1.json" tablesOnFloor); c=$(json_value "$WORK/fit$w-1.json" measuredCustomersShown)
    echo "$t ${c:-0} $ipf" >> "$OUT/cost-points.txt"
  done
  echo "$(json_value "$WORK/full60-1.json" tablesOnFloor) $(json_value "$WORK/full60-1.json" measuredCustomersShown) $ipf60" >> "$OUT/cost-points.txt"
  fit=$(awk '{n++; t[n]=$1; c[n]=$2; y[n]=$3}
    END {
      # normal equations for [1 t c]
      for (i=1;i<=n;i++) { x[1]=1; x[2]=t[i]; x[3]=c[i];
        for (r=1;r<=3;r++) { for (k=1;k<=3;k++) A[r,k]+=x[r]*x[k]; B[r]+=x[r]*y[i] } }
      for (p=1;p<=3;p++) { for (r=p+1;r<=3;r++) { f=A[r,p]/A[p,p]; for (k=p;k<=3;k++) A[r,k]-=f*A[p,k]; B[r]-=f*B[p] } }
      for (r=3;r>=1;r--) { s=B[r]; for (k=r+1;k<=3;k++) s-=A[r,k]*X[k]; X[r]=s/A[r,r] }
      printf "%.0f %s %.0f·tables %s %.0f·customers", X[1], (X[2] < 0 ? "-" : "+"), (X[2] < 0 ? -X[2] : X[2]), (X[3] < 0 ? "-" : "+"), (X[3] < 0 ? -X[3] : X[3])
    }' "$OUT/cost-points.txt")
  pts=$(commas "$(awk '{printf "%s%d tables/%.1f customers: %d", (NR>1?"; ":""), $1, $2, $3}' "$OUT/cost-points.txt")")
  row "instructions per frame, fit over floors and customers (how the cost grows)" "report it" "≈ $(commas "$fit") (points: $pts); at 5f0457a, before this work: ≈ 11,150 + 27·tables + 3,084·customers" "reported"
  # The same, each input moved with the other held still (the pool capped on one floor; floors
  # with a pool every one of them keeps full): bench/cost_growth.sh.
  growth=$(bench/cost_growth.sh "$SIM" "$FLOOR" "$OUT")
  row "instructions per frame, game alone, customers and tables measured apart" "report it" "$(commas "$(tr '\n' ' ' <<<"$growth" | sed 's/ $//')")" "reported"
else
  row "instructions per game s (callgrind), per customer per frame, the fit over tables and customers" "≤ 1,000,000; ≤ 800; report it" "skipped (--quick or no valgrind)" "not measured"
fi

# Heap allocations per steady frame of the game scene: the full floor with the bot's hands off
# after the warm-up (customers walking and buying, refills, coins), counted by the sim.
allocs=$("$SIM" "${FULL[@]}" --data-dir "$(floor_copy)" --minutes 3 --hands-off 2>&1 | grep "heap allocations a frame")
echo "$allocs"
# Judged on the count, not the rounded rate: one allocation in 10,800 frames prints as 0.000.
inall=$(grep -oE "\([0-9]+ in all\)" <<<"$allocs" | grep -oE "[0-9]+")
row "heap allocations per steady frame, game scene, full floor, bot's hands off" "0" "$(sed -E 's/.*: //' <<<"$allocs")" "$(verdict "$inall" "<=" 0)"

# 3. Google Benchmark: allocations per frame/step, Grid encode, durable write percentiles.
if [ -x "$BUILD_DIR/shopfront_bench" ]; then
  SHOPFRONT_BENCH_DIR="$WORK" "$BUILD_DIR/shopfront_bench" --benchmark_out="$OUT/bench.json" \
    --benchmark_out_format=json > "$OUT/bench.txt" 2>&1
  grab() { grep -E "^$1 " "$OUT/bench.txt" | head -1; }
  allocs=$(grep -E "^BM_(SceneFrame|CanvasLayoutAndHitTest|CustomersFixedStep)" "$OUT/bench.txt" |
    awk '{n=$1; sub(/\/manual_time/,"",n); for (i=2;i<=NF;i++) if ($i ~ /^allocs\//) printf "%s %s; ", n, $i}')
  row "heap allocations per steady frame / physics step (micro-benchmarks)" "0" "${allocs:-see bench.txt}" "$(grep -qE 'allocs/[a-z_]*=[1-9]|allocs/[a-z_]*=0\.[0-9]*[1-9]' <<<"$allocs" && echo missed || echo met)"
  enc=$(grab "GridEncode/direct" | awk '{print $4, $5}')
  tree=$(grab "GridEncode/json_tree" | awk '{print $4, $5}')
  # "12.3 ns" -> microseconds
  to_us() { awk -v v="$1" -v u="$2" 'BEGIN { if (v == "") exit; f = (u == "ns") ? 0.001 : (u == "us") ? 1 : (u == "ms") ? 1000 : (u == "s") ? 1e6 : 1; printf "%g", v * f }'; }
  row "CPU time to encode the largest \"Grid\"" "≤ 20 µs" "$enc (the game's encoder; $tree through a JSON tree)" "$(verdict "$(to_us $enc)" "<=" 20)"
  p99p=$(grab "DurableWriteLatency/prefs/iterations:300/manual_time" | grep -oE "p99_ms=[0-9.]+[a-z]*")
  p99g=$(grab "DurableWriteLatency/grid_largest_shop/iterations:300/manual_time" | grep -oE "p99_ms=[0-9.]+[a-z]*")
  worker=$(grab "GridWrite/worker_thread/200" | awk '{print $4, $5}')
  # "p99_ms=512.3u" (a counter with its SI prefix) -> milliseconds
  si() { sed -E 's/.*=//' <<<"$1" | awk '{ v = $0 + 0; p = substr($0, length($0)); f = (p == "k") ? 1e3 : (p == "m") ? 1e-3 : (p == "u") ? 1e-6 : (p == "n") ? 1e-9 : 1; if ($0 != "") printf "%g", v * f }'; }
  worst=$( { si "$p99p"; si "$p99g"; } | sort -g | tail -1)
  row "atomic write of one save-store file, p99" "≤ 1 ms" "prefs $p99p, Grid $p99g (durable, wall); main thread pays $worker with the worker (GridWrite/worker_thread/200)" "$(verdict "$worst" "<=" 1)"
fi

# 4. Peak RSS headless: the full-load sim.
rss=$( { /usr/bin/time -v "$SIM" "${FULL[@]}" --data-dir "$(floor_copy)" --minutes 2 >/dev/null; } 2>&1 | awk -F: '/Maximum resident/ {gsub(/ /,"",$2); print $2}')
mb=$(awk -v k="$rss" 'BEGIN {if (k != "") printf "%.1f", k/1024}')
row "peak RSS, headless, full floor" "≤ 8 MB" "${mb:-?} MB" "$(verdict "$mb" "<=" 8)"

# 5. Desktop, software renderer, under Xvfb: exec to first presented frame, and peak RSS.
if [ -x "$GAME" ] && command -v xvfb-run >/dev/null; then
  times=()
  for run in 1 2 3 4 5 6 7; do
    d="$WORK/launch$run"
    mkdir -p "$d"
    # The launch time is taken in the shell right before exec; the game logs when its first frame
    # is presented (SDL_RenderPresent returned).
    "${XVFB[@]}" bash -c 'export SHOPFRONT_LAUNCH_US=${EPOCHREALTIME/./}; exec "$0" --software --data-dir "$1" --frames 1 --screenshot "$1/f.png"' \
      "$GAME" "$d" >/dev/null 2>&1
    t=$(grep -oE "First frame presented [0-9.]+ ms" "$d/shopfront.log" | grep -oE "[0-9.]+")
    [ -n "$t" ] && times+=("$t")
  done
  med=$(printf '%s\n' "${times[@]}" | median)
  row "exec to first presented frame (desktop, software)" "≤ 150 ms" "median $med ms of ${#times[@]} launches (${times[*]})" "$(verdict "$med" "<=" 150)"
  d="$WORK/desk"
  mkdir -p "$d"
  drss=$( { "${XVFB[@]}" /usr/bin/time -v "$GAME" --software --scene 1 --data-dir "$d" --frames 600 --screenshot "$d/f.png" >/dev/null; } 2>&1 |
    awk -F: '/Maximum resident/ {gsub(/ /,"",$2); print $2}')
  dmb=$(awk -v k="$drss" 'BEGIN {if (k != "") printf "%.1f", k/1024}')
  row "peak RSS, desktop (game scene, 600 frames, software)" "≤ 60 MB" "${dmb:-?} MB" "$(verdict "$dmb" "<=" 60)"
  if [ -x "$BUILD_DIR/shopfront_sdl_bench" ]; then
    "${XVFB[@]}" "$BUILD_DIR/shopfront_sdl_bench" 300 > "$OUT/sdl_bench.txt" 2>&1
    # The busy window shop: the full floor the sim leaves behind, played in the window.
    # CPU time still grows with the machine's load (caches, memory bandwidth): three runs, each
    # from the same saved floor, and the median and the lowest are given.
    : > "$OUT/sdl_game.txt"
    for run in 1 2 3; do
      "${XVFB[@]}" "$BUILD_DIR/shopfront_sdl_bench" --game "$(floor_copy)" 600 "$OUT/busy-shop.png" >> "$OUT/sdl_game.txt" 2>&1
    done
    ms() {  # ms PATTERN -> "median (lowest)"
      grep "$1" "$OUT/sdl_game.txt" | grep -oE "[0-9.]+ ms" | cut -d' ' -f1 | sort -n |
        awk '{a[NR]=$1} END {if (NR) printf "%s ms (lowest %s)", a[int((NR+1)/2)], a[1]}'
    }
    msmed() { grep "$1" "$OUT/sdl_game.txt" | grep -oE "[0-9.]+ ms" | cut -d' ' -f1 | median; }
    calls=$(grep -oE "[0-9]+ draw calls" "$OUT/sdl_game.txt" | head -1)
    row "CPU per frame, busy window shop (full floor), software renderer, 540x960" "≤ 2.0 ms" "$(ms 'at rest') main thread, $calls" "$(verdict "$(msmed 'at rest')" "<=" 2.0)"
    pz=$( { msmed 'panning'; msmed 'zooming'; } | sort -n | tail -1)
    row "the same while panning / zooming" "≤ 4 ms" "$(ms 'panning') / $(ms 'zooming')" "$(verdict "$pz" "<=" 4)"
    row "heap allocations per frame in the window (game and drawing, at rest)" "-" "$(grep 'at rest' "$OUT/sdl_game.txt" | grep -oE '[0-9.]+ heap' | head -1 | cut -d' ' -f1)" ""
  fi
fi

# 6. Stripped size.
cp "$GAME" "$WORK/s" 2>/dev/null && strip "$WORK/s" && size=$(stat -c %s "$WORK/s")
smb=$(awk -v b="${size:-}" 'BEGIN {if (b != "") printf "%.2f", b/1048576}')
row "stripped size of the game binary" "≤ 3 MB" "${smb:-?} MB" "$(verdict "$smb" "<=" 3)"

echo
cat "$SUMMARY"
echo "(details in $OUT)"
