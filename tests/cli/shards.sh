#!/usr/bin/env bash
# info --jsonl and --shard K/N: JSON lines as records are read, and shards of an SD file that together hold every
# record exactly once, in file order, with LF and CR LF line ends.
qenchem=$1
src=$2
source "$src/tests/cli/harness.bash"

odd=$src/tests/data/odd-records.sdf
sed 's/$/\r/' "$odd" >"$work/crlf.sdf"

for file in "$odd" "$work/crlf.sdf"; do
  expect_ok info "$file" --json
  cp "$work/out" "$work/whole.json"
  run info "$file" --jsonl
  [ "$rc" -eq 0 ] || fail "$last: exit $rc"
  grep -q "10 records, 4 failed" "$work/err" || fail "$last: summary on stderr: $(cat "$work/err")"
  cp "$work/out" "$work/lines.jsonl"
  : >"$work/sharded.jsonl"
  for n in 1 3 13; do  # 13 shards of 10 records: some shards hold none
    for k in $(seq "$n"); do
      run info "$file" --jsonl --shard "$k/$n"
      [ "$rc" -eq 0 ] || fail "$last: exit $rc, stderr: $(cat "$work/err")"
      cat "$work/out" >>"$work/sharded.jsonl"
    done
    echo "--" >>"$work/sharded.jsonl"
  done
  /usr/bin/python3 - "$work/whole.json" "$work/lines.jsonl" "$work/sharded.jsonl" "$file" <<'PY' || fail "shards of $file"
import json, sys
whole = json.load(open(sys.argv[1], encoding="utf-8"))["records"]
lines = [json.loads(l) for l in open(sys.argv[2], encoding="utf-8")]
assert lines == whole, "--jsonl differs from --json"
data = open(sys.argv[4], "rb").read()
# Each record of a shard: index within the shard, offset where its first line stands in the file.
def key(r):
    return {k: v for k, v in r.items() if k not in ("index", "offset", "error")}
for block in open(sys.argv[3], encoding="utf-8").read().split("--\n")[:-1]:
    rows = [json.loads(l) for l in block.splitlines()]
    assert [key(r) for r in rows] == [key(r) for r in whole], "shards do not hold each record once"
    offsets = [r["offset"] for r in rows]
    assert offsets[0] == 0 and offsets == sorted(set(offsets))
    assert all(data[:o].rstrip(b"\r\n \t").endswith(b"$$$$") for o in offsets[1:])
    assert [r["ok"] for r in rows] == [r["ok"] for r in whole]
PY
done

expect_error 2 info "$odd" --shard 0/3
expect_error 2 info "$odd" --shard 4/3
expect_error 2 info "$odd" --shard two
expect_error 2 info "$src/examples/ethanol.mol" --shard 1/2
expect_error 2 info "$odd" --json --jsonl
finish shards
