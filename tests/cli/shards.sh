#!/usr/bin/env bash
# info --jsonl and --shard K/N: JSON lines as records are read, and shards of an SD file that together hold every
# record exactly once, in file order, with LF and CR LF line ends. The whole-file pipelines: search --sdf-out
# copies matching records byte for byte, convert --all writes every record that reads, both by shards too.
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

# ---- search --sdf-out and convert --all, whole and by shards ----
ex=$src/examples
for file in "$ex/solvents.sdf" "$odd" "$work/crlf.sdf"; do
  expect_ok search "$ex/ethanol.mol" "$file" --json
  cp "$work/out" "$work/search.json"
  expect_ok search "$ex/ethanol.mol" "$file" --json --sdf-out hits.sdf
  cmp -s "$work/out" "$work/search.json" || fail "$last: report differs from the search without --sdf-out"
  : >"$work/shard-hits.sdf"
  : >"$work/shard-matches.json"
  : >"$work/shard-all.sdf"
  for k in 1 2 3; do
    expect_ok search "$ex/ethanol.mol" "$file" --json --shard "$k/3" --sdf-out "hits$k.sdf"
    cat "$work/hits$k.sdf" >>"$work/shard-hits.sdf"
    cat "$work/out" >>"$work/shard-matches.json"
    echo >>"$work/shard-matches.json"
    run convert "$file" --all --shard "$k/3" -o "all$k.sdf"
    cat "$work/all$k.sdf" >>"$work/shard-all.sdf"
  done
  cmp -s "$work/hits.sdf" "$work/shard-hits.sdf" || fail "search --shard: hits of the shards differ from the whole file's ($file)"
  run convert "$file" --all -o all.sdf
  # Each record's second header line holds the minute qenchem wrote it, which differs between runs a minute apart.
  stamp='s/^(  qenchem )[0-9]{10}/\1MMDDYYHHmm/'
  cmp -s <(sed -E "$stamp" "$work/all.sdf") <(sed -E "$stamp" "$work/shard-all.sdf") ||
    fail "convert --all --shard: shards differ from the whole file ($file)"
  rm -rf "$work/folder"
  run convert "$file" --all -o folder/
  expect_ok info "$file" --json
  cp "$work/out" "$work/in.json"
  expect_ok info all.sdf --json
  cp "$work/out" "$work/back.json"
  /usr/bin/python3 - "$file" "$work" <<'PY' || fail "search --sdf-out / convert --all of $file"
import json, os, re, sys
src, work = sys.argv[1], sys.argv[2]
data = open(src, "rb").read()
# The records as they stand in the file: each ends after its "$$$$" line.
ends = [m.end() for m in re.finditer(rb"^[ \t]*\$\$\$\$[ \t]*\r?\n", data, re.M)]
records = [data[a:b] for a, b in zip([0] + ends, ends)]
matches = json.load(open(work + "/search.json"))["matches"]
hits = open(work + "/hits.sdf", "rb").read()
assert hits == b"".join(records[m["index"] - 1] for m in matches), "hits are not the records byte for byte"
assert matches, "the pattern matches nothing in " + src
# The shards' matches: the whole file's, in order, each with the offset where its record starts.
rows = [m for doc in open(work + "/shard-matches.json").read().split("\n}\n") if doc.strip()
        for m in json.loads(doc + "}")["matches"]]
assert [(r["name"], r["atoms"]) for r in rows] == [(m["name"], m["atoms"]) for m in matches]
assert [r["offset"] for r in rows] == [sum(map(len, records[:m["index"] - 1])) for m in matches]
# convert --all reads back as the input: every record that read, the same structure and data items.
def key(r):
    return {k: v for k, v in r.items() if k not in ("index", "offset", "error", "ok")}
inp = json.load(open(work + "/in.json"))["records"]
back = json.load(open(work + "/back.json"))["records"]
read = [r for r in inp if r["ok"] or r["atoms"] > 0]
assert [key(r) for r in back] == [key(r) for r in read], "convert --all does not read back equal"
assert all(r["ok"] for r in back)
names = sorted(os.listdir(work + "/folder"))
assert names == ["%06d.mol" % r["index"] for r in read], names
PY
done
expect_ok info "$work/folder/000002.mol" --json
check_json 'd["records"][0]["atoms"] > 0'

# Copies need a file read again from its start; outputs never replace an input.
run search "$ex/ethanol.mol" - --sdf-out "$work/x.sdf" <"$ex/solvents.sdf"
[ "$rc" -eq 2 ] || fail "$last: exit $rc, expected 2"
expect_error 2 search "$ex/ethanol.mol" "$ex/ethanol.mol" --sdf-out "$work/x.sdf"
cp "$ex/solvents.sdf" "$work/copy.sdf"
expect_error 2 search "$ex/ethanol.mol" "$work/copy.sdf" --sdf-out "$work/copy.sdf"
expect_error 2 convert "$work/copy.sdf" --all -o "$work/copy.sdf"
cmp -s "$work/copy.sdf" "$ex/solvents.sdf" || fail "an input was overwritten"
expect_error 2 convert "$ex/solvents.sdf" --all -o "$work/x.mol"
expect_error 2 convert "$ex/solvents.sdf" --all --record 2 -o "$work/x.sdf"
expect_error 2 convert "$ex/solvents.sdf" --shard 1/2 -o "$work/x.mol"

expect_error 2 info "$odd" --shard 0/3
expect_error 2 info "$odd" --shard 4/3
expect_error 2 info "$odd" --shard two
expect_error 2 info "$src/examples/ethanol.mol" --shard 1/2
expect_error 2 info "$odd" --json --jsonl
finish shards
