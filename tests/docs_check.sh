#!/bin/sh
# What the README and the programs' --help say matches what they do.
# usage: docs_check.sh SOURCE_DIR BUILD_DIR
set -eu
src=$1 build=$2
failed=0
# Each option is listed once in each program's --help.
for prog in shopfront shopfront-sim shopfront-devserver; do
  [ -x "$build/$prog" ] || continue
  twice=$("$build/$prog" --help | grep -oE '^ +--[a-z-]+' | sort | uniq -d)
  if [ -n "$twice" ]; then echo "$prog --help lists more than once:$twice"; failed=1; fi
done
# The README's screenshot count is what ./dev shots takes: one picture per `shot` line.
shots=$(cat "$src"/tools/screenshots/*.sim | grep -c '^shot ')
grep -q -- "\`./dev shots \[OUT_DIR\]\` — $shots screenshots" "$src/README.md" ||
  { echo "README does not say ./dev shots takes $shots screenshots"; failed=1; }
# Every page the README links to in docs/ is there.
for page in $(grep -oE '\(docs/[A-Za-z0-9_.-]+\.md\)' "$src/README.md" | tr -d '()'); do
  [ -f "$src/$page" ] || { echo "README links to missing $page"; failed=1; }
done
exit $failed
