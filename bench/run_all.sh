#!/usr/bin/env bash
# Runs every benchmark of bench/README.md and writes the figures to OUT_DIR/summary.md
# (default build/bench-results). Expects a built tree (./dev bench builds it first).
#   bench/run_all.sh [OUT_DIR] [--quick]
# --quick skips the callgrind runs (the slowest part, a few minutes).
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
trap 'rm -rf "$WORK"' EXIT
XVFB=(xvfb-run -a -s "-screen 0 1280x1024x24")

line() { printf '%s\n' "$*" >> "$SUMMARY"; }
# The middle of the numbers on stdin.
median() { sort -n | awk '{a[NR]=$1} END {if (NR) print a[int((NR+1)/2)]}'; }

{
  echo "# Benchmark figures"
  echo
  echo "Machine: $(nproc) cores ($(awk -F: '/model name/ {print $2; exit}' /proc/cpuinfo | sed 's/^ *//')), load average $(cut -d' ' -f1-3 /proc/loadavg) at the start."
  type=$(grep -m1 '^CMAKE_BUILD_TYPE' "$BUILD_DIR/CMakeCache.txt" | cut -d= -f2)
  echo "Build: ${type:-RelWithDebInfo (the project default)}, commit $(git rev-parse --short HEAD 2>/dev/null || echo '?'), $(date -u '+%Y-%m-%d %H:%M UTC')."
  echo
  echo "| figure | target | measured |"
  echo "|---|---|---|"
} > "$SUMMARY"

# 1. Simulated game seconds per wall second at full load: three runs at the normal 60 frames a
# game second, three at the sim's 10 (the physics step stays 0.02 s either way).
for fps in 60 10; do
  speeds=() cpus=()
  for run in 1 2 3; do
    out=$("$SIM" --full-load --bot optimiser --warmup 5 --minutes 5 --fps "$fps" 2>&1 | grep "measured after warm-up")
    speeds+=("$(sed -E 's/.* ([0-9]+)x real time.*/\1/' <<<"$out")")
    cpus+=("$(sed -E 's/.*\(([0-9]+)x per main-thread CPU second\).*/\1/' <<<"$out")")
    echo "sim fps $fps run $run: $out"
  done
  line "| game s per wall s, full load, $fps frames/game s | ≥ 10,000 | ${speeds[*]} (wall); ${cpus[*]} (per main-thread CPU s) |"
done

# 2. Instructions per game second: callgrind over the same start with 0 and 1 measured minutes.
if [ "$QUICK" = 0 ] && command -v valgrind >/dev/null; then
  for fps in 60 10; do
    for m in 0 1; do
      valgrind --tool=callgrind --callgrind-out-file="$OUT/callgrind-fps$fps-m$m.out" \
        "$SIM" --full-load --bot optimiser --warmup 2 --minutes "$m" --fps "$fps" > "$WORK/cg-$fps-$m.log" 2>&1 &
    done
    wait
    a=$(grep -o 'refs: *[0-9,]*' "$WORK/cg-$fps-0.log" | tr -dc 0-9)
    b=$(grep -o 'refs: *[0-9,]*' "$WORK/cg-$fps-1.log" | tr -dc 0-9)
    ips=$(( (b - a) / 60 ))
    echo "instructions per game second at $fps fps: $ips"
    line "| instructions per game s (callgrind), $fps frames/game s | ≤ 1,000,000 | $ips |"
  done
  callgrind_annotate "$OUT/callgrind-fps60-m1.out" 2>/dev/null | head -45 > "$OUT/profile-fps60.txt" || true
else
  line "| instructions per game s (callgrind) | ≤ 1,000,000 | skipped (--quick or no valgrind) |"
fi

# 3. Google Benchmark: allocations per frame/step, Grid encode, durable write percentiles.
if [ -x "$BUILD_DIR/shopfront_bench" ]; then
  SHOPFRONT_BENCH_DIR="$WORK" "$BUILD_DIR/shopfront_bench" --benchmark_out="$OUT/bench.json" \
    --benchmark_out_format=json > "$OUT/bench.txt" 2>&1
  grab() { grep -E "^$1 " "$OUT/bench.txt" | head -1; }
  allocs=$(grep -E "^BM_(SceneFrame|CanvasLayoutAndHitTest|CustomersFixedStep)" "$OUT/bench.txt" |
    awk '{n=$1; sub(/\/manual_time/,"",n); for (i=2;i<=NF;i++) if ($i ~ /^allocs\//) printf "%s %s; ", n, $i}')
  line "| heap allocations per steady frame / physics step | 0 | ${allocs:-see bench.txt} |"
  enc=$(grab "GridEncode/direct" | awk '{print $4, $5}')
  tree=$(grab "GridEncode/json_tree" | awk '{print $4, $5}')
  line "| CPU time to encode the largest \"Grid\" | ≤ 20 µs | $enc (the game's encoder; $tree through a JSON tree) |"
  p99p=$(grab "DurableWriteLatency/prefs/iterations:300/manual_time" | grep -oE "p99_ms=[0-9.]+[a-z]*")
  p99g=$(grab "DurableWriteLatency/grid_largest_shop/iterations:300/manual_time" | grep -oE "p99_ms=[0-9.]+[a-z]*")
  worker=$(grab "GridWrite/worker_thread/200" | awk '{print $4, $5}')
  line "| atomic write of one save-store file, p99 | ≤ 1 ms | prefs $p99p, Grid $p99g (durable, wall); main thread pays $worker with the worker (GridWrite/worker_thread/200) |"
fi

# 4. Peak RSS headless: the full-load sim.
rss=$( { /usr/bin/time -v "$SIM" --full-load --bot optimiser --warmup 2 --minutes 2 >/dev/null; } 2>&1 | awk -F: '/Maximum resident/ {gsub(/ /,"",$2); print $2}')
line "| peak RSS, headless (full-load sim) | ≤ 8 MB | $(awk -v k="$rss" 'BEGIN {printf "%.1f MB", k/1024}') |"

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
  line "| exec to first presented frame (desktop, software) | ≤ 150 ms | median $med ms of ${#times[@]} launches (${times[*]}) |"
  d="$WORK/desk"
  mkdir -p "$d"
  drss=$( { "${XVFB[@]}" /usr/bin/time -v "$GAME" --software --scene 1 --data-dir "$d" --frames 600 --screenshot "$d/f.png" >/dev/null; } 2>&1 |
    awk -F: '/Maximum resident/ {gsub(/ /,"",$2); print $2}')
  line "| peak RSS, desktop (game scene, 600 frames, software) | ≤ 60 MB | $(awk -v k="$drss" 'BEGIN {printf "%.1f MB", k/1024}') |"
  if [ -x "$BUILD_DIR/shopfront_sdl_bench" ]; then
    "${XVFB[@]}" "$BUILD_DIR/shopfront_sdl_bench" 300 > "$OUT/sdl_bench.txt" 2>&1
  fi
fi

# 6. Stripped size.
cp "$GAME" "$WORK/s" 2>/dev/null && strip "$WORK/s" && size=$(stat -c %s "$WORK/s")
line "| stripped size of the game binary | ≤ 3 MB | $(awk -v b="${size:-0}" 'BEGIN {printf "%.2f MB", b/1048576}') |"

echo
cat "$SUMMARY"
echo "(details in $OUT)"
