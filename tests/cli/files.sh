#!/usr/bin/env bash
# qenchem's structure-file subcommands as scripts use them: info and convert, on every format.
# Usage: files.sh <path to qenchem> <source dir>
set -u
qenchem=${1:?path to qenchem}
src=${2:?source dir}
ex="$src/examples"
source "$(dirname "$0")/harness.bash"

# ---- info: keys, order and values on each format ----
expect_ok info "$ex/solvents.sdf" --json
check_json 'list(d.keys()) == ["file", "records", "read", "failed"] and d["read"] == 6 and d["failed"] == 0'
check_json 'list(d["records"][0].keys())[:8] == ["index", "ok", "error", "name", "cas", "atoms", "bonds", "charge"]'
check_json 'list(d["records"][0].keys())[-3:] == ["props", "coords", "folded_hydrogens"]'
check_json 'd["records"][0]["cas"] == "64-17-5" and d["records"][0]["props"] == {"CAS_RN": "64-17-5", "MELTP": -114.1, "BOILP": 78.37, "DENSI": 0.789}'
check_json 'd["records"][4]["name"] == "caffeine" and d["records"][4]["props"] == {"CAS_RN": "58-08-2", "MELTP": "235-238", "DENSI": 1.23, "NOTE": "melting range: no single number"} and d["records"][4]["atoms"] == 14'
check_json 'd["records"][5]["charge"] == -1 and d["records"][5]["error"] is None and d["records"][2]["bonds"] == 6'
expect_ok info "$ex/chloroform-d.mol" --json
check_json 'd["read"] == 1 and d["records"][0]["atoms"] == 5 and d["records"][0]["cas"] is None and d["records"][0]["coords"]'
expect_ok info "$ex/ethanol.mol"
grep -q '^record 1: ethanol' "$work/out" || fail "info text: no record line: $(cat "$work/out")"

# Five hundred records: the reader thread hands them over in batches and describes some itself; the records
# come out in file order, each as the six-record file describes it, and the text form says the same.
for _ in $(seq 84); do cat "$ex/solvents.sdf"; done >"$work/many.sdf"
expect_ok info "$ex/solvents.sdf" --json
cp "$work/out" "$work/six.json"
expect_ok info many.sdf --json
check_json 'd["read"] == 504 and [r["index"] for r in d["records"]] == list(range(1, 505)) and all({**r, "index": 0} == {**json.load(open("'"$work"'/six.json"))["records"][k % 6], "index": 0} for k, r in enumerate(d["records"]))'
expect_ok info many.sdf
[ "$(grep -c '^record ' "$work/out")" -eq 504 ] || fail "$last: not 504 records in the text form"
[ "$(grep '^record ' "$work/out" | sed -n '500p')" = "record 500: acetic acid" ] || fail "$last: record 500 is not acetic acid"
tail -n 1 "$work/out" | grep -q 'many.sdf: 504 records (sdf), 0 failed' || fail "$last: summary $(tail -n 1 "$work/out")"
# With stderr on a terminal a progress bar may read the reader thread's position while it reads: stdout is
# the same as without a terminal, and the terminal gets nothing but the bar (which is wiped at the end).
cp "$work/out" "$work/many.txt"
(cd "$work" && script -qefc "$(printf '%q ' "$qenchem" info many.sdf) >tty.txt" /dev/null >tty.err </dev/null)
cmp -s "$work/many.txt" "$work/tty.txt" || fail "info many.sdf on a terminal: stdout differs from the run without one"
[ -z "$(sed -E $'s/\r(\033\[K|\[[#.]+\] +[0-9]+%  [0-9]+ records)//g' "$work/tty.err" | tr -d '\r\n')" ] ||
  fail "info many.sdf on a terminal: more than a progress bar on stderr: $(head -c 300 "$work/tty.err" | od -c | head -5)"

# Format from the content when the extension says nothing, from standard input, and forced.
cp "$ex/solvents.sdf" "$work/noext"
expect_ok info "$work/noext" --json
check_json 'd["read"] == 6'
run info - --json <"$ex/pyridine.mol"
[ "$rc" -eq 0 ] || fail "info - : exit $rc"
check_json 'd["file"] == "-" and d["records"][0]["name"] == "pyridine"'
tail -n +4 "$ex/ethanol.mol" >"$work/ethanol.txt"
expect_ok info "$work/ethanol.txt" --json
check_json 'd["records"][0]["atoms"] == 3 and d["records"][0]["name"] == ""'
expect_ok info "$work/ethanol.txt" --format ctab --json
check_json 'd["records"][0]["atoms"] == 3'

# A bad record is reported and the reading goes on: > 63 atoms, a query bond, a broken atom line.
{
  printf 'big\n\n\n 70  0  0  0  0  0  0  0  0  0999 V2000\n$$$$\n'
  printf 'query\n\n\n  2  1\n0 0 0 C 0 0\n1 0 0 C 0 0\n  1  2  6\nM  END\n$$$$\n'
  printf 'broken\n\n\n  2  0\n0 0 0 C 0 0\nx 0 0 C 0 0\nM  END\n$$$$\n'
  cat "$ex/solvents.sdf"
} >"$work/bad.sdf"
expect_ok info "$work/bad.sdf" --json
check_json 'd["read"] == 9 and d["failed"] == 3 and [r["ok"] for r in d["records"][:4]] == [False, False, False, True]'
check_json '"more than 63 atoms" in d["records"][0]["error"] and d["records"][0]["atoms"] == 0'
check_json '"query bond read as single" in d["records"][1]["error"] and d["records"][1]["bonds"] == 1'
check_json '"not a number" in d["records"][2]["error"] and d["records"][3]["name"] == "ethanol"'

# Records whose text JSON must escape or replace, a name given twice, a formula the record cannot hold, an
# empty record and an unreadable coordinate: the document stays one valid JSON document, and the text form
# says the same.
odd="$src/tests/data/odd-records.sdf"
expect_ok info "$odd" --json
check_json 'd["read"] == 10 and d["failed"] == 4 and d["records"][0]["name"] == "quote \" back\\ tab\there"'
check_json 'd["records"][0]["props"] == {"MELTP": 12.5, "BOILP": 300.0, "CAS_RN": "64-17-5"} and d["records"][0]["cas"] == "64-17-5"'
check_json 'd["records"][1]["name"] == "latin1 caf\ufffd utf8 \ufffd" and d["records"][9]["name"] == "utf8 \u00e9\u20ac name"'
check_json 'd["records"][3]["formula"] == "" and d["records"][3]["formula_entries"] == [] and "formula_error" in d["records"][3]'
check_json 'd["records"][8]["ring_sizes"] == [4, 4, 4, 4, 4, 4] and d["records"][8]["props"] == {"ACCOF": 100000.0}'
check_json '[r["groups"]["PhOH"] for r in d["records"][:2]] == [1, 0] and d["records"][1]["groups"]["NO2"] == 1'
expect_ok info "$odd"
grep -q '^  props             MELTP=12.5  BOILP=300  CAS_RN=64-17-5$' "$work/out" || fail "info text: props: $(head -20 "$work/out")"
grep -q '^  formula_error     the formula needs' "$work/out" || fail "info text: no formula_error line"
grep -q 'odd-records.sdf: 10 records (sdf), 4 failed$' "$work/out" || fail "info text: summary: $(tail -1 "$work/out")"

# Numbers of data items in the text for people, as "%.10g" writes them: exponents from ten digits up and
# below 1e-4, zeros padded out below that, and a value of eleven digits rounded to ten.
printf 'methane\n  test\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\nM  END\n' >"$work/nums.sdf"
for item in A=1e10 B=0.0001 C=0.00001 D=12345.678 E=12345678901 F=1e5 G=-0.5; do
  printf '> <%s>\n%s\n\n' "${item%%=*}" "${item#*=}" >>"$work/nums.sdf"
done
echo '$$$$' >>"$work/nums.sdf"
expect_ok info "$work/nums.sdf"
grep -q '^  props             A=1e+10  B=0.0001  C=1e-05  D=12345.678  E=1.23456789e+10  F=100000  G=-0.5$' "$work/out" ||
  fail "info text: numbers: $(grep props "$work/out")"

# CONTAB and CTABG: several blocks in one file.
cat >"$work/two.contab" <<'BLOCKS'
first block: /CONTAB 5 2
 Water?
1 8 16 0 0 0.0 0.0 0.0
1 2 1
2 1 1 0 0 1.0 0.0 0.0
1 1 1
and a second /CONTAB 3 1
 Neon
1 10 20 0 0 0 0 0
0
BLOCKS
expect_ok info "$work/two.contab" --json
check_json 'd["read"] == 2 and d["records"][1]["name"] == "Neon" and d["records"][0]["bonds"] == 1'
printf '/CTABG 2 1\n Neon\n10 20 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n' >"$work/neon.ctabg"
expect_ok info "$work/neon.ctabg" --json
check_json 'd["read"] == 1 and d["records"][0]["atoms"] == 1'

# Errors: missing file, unknown content, bad option.
expect_error 1 info "$work/missing.sdf"
printf 'nothing structural here\n' >"$work/prose"
expect_error 1 info "$work/prose"
expect_error 2 info "$ex/ethanol.mol" --format xyz

# ---- convert: every writer reads back into the same structure ----
for to in mol ctab contab; do
  expect_ok convert "$ex/solvents.sdf" --record 5 -o "$work/caffeine.$to"
  expect_ok info "$work/caffeine.$to" --json
  check_json 'd["records"][0]["ok"] and d["records"][0]["atoms"] == 14 and d["records"][0]["bonds"] == 15'
done
expect_ok convert "$ex/acetate.mol" --to mol -o "$work/acetate-out.mol"
expect_ok info "$work/acetate-out.mol" --json
check_json 'd["records"][0]["charge"] == -1 and d["records"][0]["name"] == "acetate anion"'
grep -q '^M  CHG  1   4  -1$' "$work/acetate-out.mol" || fail "convert: no M  CHG line: $(cat "$work/acetate-out.mol")"
expect_ok convert "$ex/chloroform-d.mol" -o "$work/cdcl3.mol"
grep -q '^M  ISO  1   1   2$' "$work/cdcl3.mol" || fail "convert: no M  ISO line"
expect_ok convert "$ex/ethanol.mol" -o - --to molconnx
[ "$(tail -n 1 "$work/out")" = "END" ] || fail "molconnx: no END line"
# A false result still writes, with one line on stderr; --strict refuses.
run convert "$work/bad.sdf" --record 2 -o "$work/query.mol"
[ "$rc" -eq 0 ] && [ -s "$work/query.mol" ] && [ "$(wc -l <"$work/err")" -eq 1 ] || fail "convert of a query bond: exit $rc, $(cat "$work/err")"
rm -f "$work/query2.mol"
expect_error 1 convert "$work/bad.sdf" --record 2 --strict -o "$work/query2.mol"
[ -e "$work/query2.mol" ] && fail "convert --strict wrote a file"
expect_error 1 convert "$work/bad.sdf" --record 1 -o "$work/big.mol"
expect_error 1 convert "$ex/solvents.sdf" --record 9 -o "$work/x.mol"
expect_error 2 convert "$ex/ethanol.mol" -o "$work/out.xyz"
expect_error 2 convert "$ex/ethanol.mol"

finish "files CLI"
