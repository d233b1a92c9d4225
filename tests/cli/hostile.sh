#!/usr/bin/env bash
# qenchem against careless or hostile use: outputs that name inputs, failed writes, pipes, raw text for the
# terminal, nonsense numbers, files without records.
# Usage: hostile.sh <path to qenchem> <source dir>
set -u
qenchem=${1:?path to qenchem}
src=${2:?source dir}
ex="$src/examples"
source "$(dirname "$0")/harness.bash"

cp "$ex/solvents.sdf" "$work/data.sdf"
cp "$ex/ethanol.mol" "$work/pattern.mol"
same_as() { cmp -s "$1" "$2" || fail "$last: $1 was changed"; }

# ---- an output that names an input is refused, and the input stays whole ----
for spelling in data.sdf ./data.sdf "$work/data.sdf"; do
  expect_error 2 search pattern.mol data.sdf --trace "$spelling"
  same_as "$work/data.sdf" "$ex/solvents.sdf"
done
expect_error 2 search pattern.mol data.sdf --trace pattern.mol
same_as "$work/pattern.mol" "$ex/ethanol.mol"
ln -s data.sdf "$work/link.sdf"
expect_error 2 convert data.sdf -o link.sdf --to mol
same_as "$work/data.sdf" "$ex/solvents.sdf"
# A trace beside the inputs is written.
expect_ok search pattern.mol data.sdf --json --trace trace.txt
[ -s "$work/trace.txt" ] || fail "$last: no trace written"

# ---- a write that fails leaves an earlier file as it was, and no temporary file ----
printf 'old\n' >"$work/old.mol"
(cd "$work" && trap '' XFSZ && ulimit -f 0 && "$qenchem" convert data.sdf -o old.mol >"$work/out" 2>"$work/err")
rc=$?
last="convert with a file size limit of 0"
[ "$rc" -eq 1 ] || fail "$last: exit $rc"
[ "$(cat "$work/old.mol")" = old ] || fail "$last: the earlier old.mol is lost"
ls -A "$work" | grep -q '^\.qenchem' && fail "$last: a temporary file stayed"
expect_error 1 convert data.sdf -o /dev/full --to mol
expect_ok convert data.sdf -o /dev/null --to mol
[ -c /dev/null ] || fail "convert replaced /dev/null"
# Output that cannot be delivered is an error.
(cd "$work" && "$qenchem" info data.sdf >/dev/full 2>"$work/err")
rc=$?
[ "$rc" -eq 1 ] && grep -q 'standard output' "$work/err" || fail "info >/dev/full: exit $rc, $(cat "$work/err")"
(cd "$work" && "$qenchem" search pattern.mol data.sdf --json >/dev/full 2>"$work/err")
[ $? -eq 1 ] || fail "search >/dev/full: exit 0"

# ---- pipes and standard input keep every record, the format told from the content ----
run info <(cat "$ex/solvents.sdf") --json
check_json 'd["read"] == 6'
run search "$ex/ethanol.mol" <(cat "$ex/solvents.sdf") --json
check_json 'd["searched"] == 6 and len(d["matches"]) == 4'
run convert <(cat "$ex/solvents.sdf") --record 4 -o out.mol
grep -q '^pyridine' "$work/out.mol" || fail "$last: record 4 is not pyridine"
run info - --json <"$ex/solvents.sdf"
check_json 'd["read"] == 6 and d["records"][5]["name"] == "acetate anion"'
expect_error 1 convert "$ex/solvents.sdf" --record 9 -o out.mol
grep -q 'has 6 records' "$work/err" || fail "$last: $(cat "$work/err")"

# ---- no record at all: nothing on stdout, exit 1; records that fail are still reported ----
: >"$work/empty.sdf"
: >"$work/empty.mol"
printf 'a\0b\n' >"$work/binary.sdf"
for f in empty.sdf empty.mol binary.sdf; do
  expect_error 1 info "$f" --json
done
expect_error 1 info /dev/zero --format mol
printf 'bad\n\n\n 99  0  0  0  0  0  0  0  0  0999 V2000\n$$$$\n' >"$work/bad.sdf"
expect_ok info bad.sdf --json
check_json 'd["read"] == 1 and d["failed"] == 1'
# A line too long for any structure file fails its record; the next record reads.
{
  printf 'long\n\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n'
  head -c 1100000 /dev/zero | tr '\0' 'x'
  printf '\n$$$$\n'
  cat "$ex/solvents.sdf"
} >"$work/long.sdf"
expect_ok info long.sdf --json
check_json 'd["read"] == 7 and not d["records"][0]["ok"] and "longer than" in d["records"][0]["error"] and d["records"][1]["name"] == "ethanol"'

# ---- text for people shows control characters escaped and long arguments cut ----
expect_error 1 info "$(printf 'a\nqenchem: forged')"
grep -q 'a\\nqenchem: forged' "$work/err" || fail "$last: newline not escaped: $(cat "$work/err")"
expect_error 2 find-formula --bounds "$(printf 'C2 \033[31mX')" --mass 24
grep -q $'\033' "$work/err" && fail "$last: an escape sequence reached the terminal"
grep -q '\\x1b' "$work/err" || fail "$last: escape not shown: $(cat "$work/err")"
expect_error 1 info "$(head -c 131000 /dev/zero | tr '\0' 'y')"
[ "$(wc -c <"$work/err")" -lt 500 ] || fail "$last: error line of $(wc -c <"$work/err") bytes"
printf 'bad\033]0;title\007name\n\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n    0.0000    0.0000    0.0000 C   0  0\nM  END\n$$$$\n' >"$work/esc.sdf"
expect_ok info esc.sdf
grep -q '^record 1: bad\\x1b]0;title\\x07name$' "$work/out" || fail "$last: name not escaped: $(head -1 "$work/out")"
expect_ok search esc.sdf esc.sdf
grep -q '^record 1: bad\\x1b' "$work/out" || fail "$last: name not escaped: $(head -1 "$work/out")"
expect_note formula "$(printf 'CH4\033[2J')"
grep -q $'\033' "$work/err" && fail "$last: an escape sequence reached the terminal"
run cas "$(printf '12\033[2J')"
grep -q $'\033' "$work/out" && fail "$last: an escape sequence reached the terminal"
grep -q '\\x1b' "$work/out" || fail "$last: escape not shown: $(cat "$work/out")"

# ---- number options: decimal, finite, in range ----
while read -r args; do
  # shellcheck disable=SC2086
  expect_error 2 $args
done <<'EOF'
find-formula --bounds C2 --mass 24 --limit -1
find-formula --bounds C2 --mass 24 --limit 0
find-formula --bounds C2 --mass 24 --tol nan --exact
find-formula --bounds C2 --mass 24 --tol inf --exact
find-formula --bounds C2 --mass 24 --tol -0.1 --exact
find-formula --bounds C2 --mass 0x10
find-formula --bounds C2 --mass 1e400
find-formula --bounds C2 --mass 24abc
edx --window 0x10 0x11
edx --window nan nan
edx --window 5 4
convert x.sdf -o y.mol --record 0
convert x.sdf -o y.mol --record 99999999999999999999
formula C --font-size 0x10 -o f.png
EOF
for cmd in find-formula edx convert; do
  run "$cmd" --help
  grep -q '\[[0-9]*, [0-9]*\]' "$work/out" || fail "$cmd --help shows no range"
done
expect_ok find-formula --bounds C2 --mass 24 --tol 0.5 --exact --limit 1 --json
check_json 'd["matches"] == ["C2"]'

# ---- find-formula ends after its last combination, also when that one matches ----
(cd "$work" && timeout 120 "$qenchem" find-formula --bounds "C1-2" --mass 12 --json >"$work/out" 2>"$work/err")
rc=$?
last="find-formula --bounds C1-2 --mass 12 --json"
[ "$rc" -eq 0 ] || fail "$last: exit $rc (124: it did not end)"
check_json 'd == {"matches": ["C"], "count": 1}'

# ---- a file that fails to read part way through ----
# After output began, a JSON document is closed with a top-level "error" and JSON lines end with the last whole
# line; the exit code is 1 with one line on stderr. The failure comes from an fread stand-in (fail_read.cpp).
if [ -n "${QEN_FAIL_READ_LIB:-}" ]; then
  for _ in $(seq 84); do cat "$ex/solvents.sdf"; done >"$work/big.sdf"
  failing_read() {
    export LD_PRELOAD="$QEN_FAIL_READ_LIB" QEN_FAIL_READ_AFTER=200000
    export ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0"
    run "$@"
    unset LD_PRELOAD QEN_FAIL_READ_AFTER
  }
  failing_read info big.sdf --json
  [ "$rc" -eq 1 ] || fail "$last (read fails): exit $rc, expected 1"
  grep -q "read error" "$work/err" && [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$last (read fails): stderr $(cat "$work/err")"
  check_json '"read error" in d["error"] and 100 < d["read"] < 504 and len(d["records"]) == d["read"] and d["records"][-1]["index"] == d["read"]'
  failing_read info big.sdf --jsonl
  [ "$rc" -eq 1 ] || fail "$last (read fails): exit $rc, expected 1"
  /usr/bin/python3 -c 'import json,sys; t=open(sys.argv[1]).read(); assert t.endswith("\n"); n=[json.loads(l)["index"] for l in t.splitlines()]; assert n == list(range(1, len(n)+1)) and 100 < len(n) < 504, n[-1]' "$work/out" ||
    fail "$last (read fails): not whole JSON lines of records 1..n"
fi

finish "hostile CLI"
