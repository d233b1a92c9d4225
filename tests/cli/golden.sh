#!/usr/bin/env bash
# What qenchem info and search print, byte for byte, on bundled files and on records of the benchmark's
# generated file: the readers and the analysis may get faster, but every key and value stays as it was.
# After a change meant to alter the output, write the files anew with QEN_GOLDEN_UPDATE=1 and look at the diff.
# Usage: golden.sh <path to qenchem> <source dir>
set -u
qenchem=${1:?path to qenchem}
src=${2:?source dir}
golden="$src/tests/data/golden"
source "$(dirname "$0")/harness.bash"

# compare NAME: the output of the last run against $golden/NAME.
compare() {
  if [ "${QEN_GOLDEN_UPDATE:-0}" = 1 ]; then
    cp "$work/out" "$golden/$1"
  elif ! cmp -s "$work/out" "$golden/$1"; then
    fail "$last: output differs from tests/data/golden/$1: $(diff "$golden/$1" "$work/out" | head -8)"
  fi
}

# Each file is copied into the scratch folder and named without its folder, as "file" prints it.
for f in examples/solvents.sdf examples/caffeine.mol examples/chloroform-d.mol tests/data/odd-records.sdf \
  tests/data/items-wedges.sdf tests/data/tricosanone-70.sdf tests/data/generated-12.sdf; do
  name=$(basename "$f")
  cp "$src/$f" "$work/$name"
  run info --json "$name"
  [ "$rc" -eq 0 ] || fail "$last: exit $rc"
  compare "$name.info.json"
done

# Search, whose records are read on two threads: the same matches, atoms and errors in file order.
for p in pyridine carboxylic-acid; do
  cp "$src/bench/patterns/$p.mol" "$work/$p.mol"
  for name in generated-12.sdf odd-records.sdf; do
    run search --json "$p.mol" "$name"
    [ "$rc" -eq 0 ] || fail "$last: exit $rc"
    compare "$name.search-$p.json"
    run search --bonds --json "$p.mol" "$name"
    [ "$rc" -eq 0 ] || fail "$last: exit $rc"
    compare "$name.search-bonds-$p.json"
  done
done

finish golden
