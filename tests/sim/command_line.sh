#!/bin/sh
# Odd command lines give a clear error and a non-zero exit, never a silent default or an abort.
# usage: command_line.sh BUILD_DIR WORKDIR
set -u
build=$1 work=$2
rm -rf "$work" && mkdir -p "$work" || exit 1
failed=0
# expect CODE TEXT PROGRAM ARGS...: the exit code must be CODE and the output must hold TEXT.
expect() {
  code=$1 text=$2 prog=$3
  shift 3
  [ -x "$build/$prog" ] || return 0
  out=$(timeout 120 "$build/$prog" "$@" 2>&1)  # a run that hangs fails instead
  got=$?
  if [ "$got" -ne "$code" ] || ! printf '%s' "$out" | grep -qF -- "$text"; then
    echo "FAIL: $prog $* -> exit $got (want $code with \"$text\")"
    printf '%s\n' "$out" | tail -5
    failed=1
  fi
}
# A path just under 4096 characters: short enough for the folder, too long for its files.
long=$work
while [ ${#long} -lt 4060 ]; do long=$long/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa; done
long=$(printf '%s' "$long" | cut -c1-4076)
for prog in shopfront shopfront-sim; do
  expect 2 "bad --data-dir: the data folder name is empty" $prog --data-dir ''
  expect 2 "bad --data-dir: the data folder path is 4076 characters long" $prog --data-dir "$long"
done
expect 2 "bad --minutes" shopfront-sim --minutes ''
expect 2 "bad --seed" shopfront-sim --seed ''
expect 2 "bad --scene" shopfront-sim --scene ''
expect 2 "bad --seed" shopfront-sim --seed 1.5
expect 2 "bad --seeds (N or A..B, at most 100000 seeds)" shopfront-sim --soak --seeds 0..4294967295
expect 2 "cannot read /dev/zero (not a regular file)" shopfront-sim --script /dev/zero
expect 1 "cannot write $work/missing/report.json" shopfront-sim --data-dir "$work/d1" --report "$work/missing/report.json"
# A data folder whose name is not UTF-8 still gets its report.
odd=$(printf "$work/\377\376")
expect 0 "simulated" shopfront-sim --data-dir "$odd" --report "$work/odd.json"
grep -q '"dataDir"' "$work/odd.json" 2>/dev/null || { echo "FAIL: no report for a data folder that is not UTF-8"; failed=1; }
exit $failed
