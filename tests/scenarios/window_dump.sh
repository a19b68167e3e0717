#!/bin/sh
# The windowed game's script runner writes `dump` reports like the simulator's.
# usage: window_dump.sh SHOPFRONT SCRIPT WORKDIR (exit 77: no display, skipped)
set -eu
[ -n "${DISPLAY:-}" ] || exit 77
game=$1 script=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work"
"$game" --software --window 270x480 --data-dir data --seed 3 --scene 1 --script "$script"
test -s window-dump.json || { echo "no report written"; exit 1; }
for key in '"frames": 30,' '"gameSeconds"' '"tablesOnFloor"' '"money"' '"windowState"'; do
  grep -q "$key" window-dump.json || { echo "report lacks $key"; cat window-dump.json; exit 1; }
done
