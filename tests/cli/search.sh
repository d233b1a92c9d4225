#!/usr/bin/env bash
# `qenchem search` as scripts use it, and the ring and group keys of `info`.
# Usage: search.sh <path to qenchem> <source dir>
set -u
qenchem=${1:?path to qenchem}
src=${2:?source dir}
ex="$src/examples"
source "$(dirname "$0")/harness.bash"

# ---- search: which records, which atoms ----
# solvents.sdf: ethanol, acetic acid, benzene, pyridine, caffeine, acetate anion.
expect_ok search "$ex/ethanol.mol" "$ex/solvents.sdf" --json
check_json 'd["searched"] == 6 and [m["index"] for m in d["matches"]] == [1, 2, 5, 6]'
check_json 'd["matches"][0] == {"index": 1, "name": "ethanol", "atoms": [1, 2, 3]}'
check_json 'all(len(m["atoms"]) == 3 for m in d["matches"]) and d["errors"] == []'
# With bond types compared, caffeine's C-C=O no longer holds ethanol's C-C-O.
expect_ok search "$ex/ethanol.mol" "$ex/solvents.sdf" --json --bonds
check_json '[m["index"] for m in d["matches"]] == [1, 2, 6] and d["bonds"] is True'
expect_ok search "$ex/benzene.mol" "$ex/solvents.sdf" --json --bonds
check_json '[m["index"] for m in d["matches"]] == [3] and d["matches"][0]["atoms"] == [1, 2, 3, 4, 5, 6]'
# The file draws pyridine with aromatic bonds, as the pattern file does.
expect_ok search "$ex/pyridine.mol" "$ex/solvents.sdf" --json --bonds
check_json '[m["index"] for m in d["matches"]] == [4]'
expect_ok search "$ex/caffeine.mol" "$ex/caffeine.mol" --json
check_json 'd["searched"] == 1 and d["matches"][0]["atoms"] == list(range(1, 15))'
# A molfile searched as FILE, a pattern from standard input, the format forced.
run search - "$ex/solvents.sdf" --json <"$ex/benzene.mol"
[ "$rc" -eq 0 ] || fail "$last: exit $rc"
check_json '[m["index"] for m in d["matches"]] == [3]'
cp "$ex/solvents.sdf" "$work/records.txt"
expect_ok search "$ex/benzene.mol" "$work/records.txt" --format sdf --json
check_json 'd["searched"] == 6'

# Text output: one line per match, then a summary line.
expect_ok search "$ex/ethanol.mol" "$ex/solvents.sdf"
grep -q '^record 1: ethanol  atoms 1 2 3$' "$work/out" || fail "$last: no match line: $(cat "$work/out")"
tail -n 1 "$work/out" | grep -q '4 of 6 records contain' || fail "$last: no summary: $(tail -n 1 "$work/out")"

# ---- --aromatic: aromatic bonds match whatever their Kekule form ----
# Naphthalene with the double bond between its fusion atoms (5, 10) as the pattern; 2-naphthol drawn in the
# other form, in which that bond is single, as the record.
molfile() {  # name, atom symbols, bond lines "a b type"
  local name=$1 atoms=$2; shift 2
  local n=0 a
  for a in $atoms; do n=$((n + 1)); done
  printf '%s\n  QEN\n\n%3d%3d  0  0  0  0  0  0  0  0999 V2000\n' "$name" "$n" "$#"
  for a in $atoms; do printf '    0.0000    0.0000    0.0000 %-3s 0  0  0  0  0  0  0  0  0  0  0  0\n' "$a"; done
  for a in "$@"; do printf '%3d%3d%3d  0\n' $a; done
  printf 'M  END\n'
}
molfile naphthalene "C C C C C C C C C C" "1 2 2" "2 3 1" "3 4 2" "4 5 1" "5 10 2" "5 6 1" "6 7 2" "7 8 1" \
  "8 9 2" "9 10 1" "10 1 1" >"$work/naphthalene.mol"
{
  molfile 2-naphthol "C C C C C C C C C C O" "1 2 1" "2 3 2" "3 4 1" "4 5 2" "5 10 1" "5 6 1" "6 7 2" "7 8 1" \
    "8 9 2" "9 10 1" "10 1 2" "3 11 1"
  printf '$$$$\n'
  cat "$ex/solvents.sdf"
} >"$work/kekule.sdf"
expect_ok search "$work/naphthalene.mol" "$work/kekule.sdf" --json --bonds
check_json 'd["matches"] == [] and d["aromatic"] is False'
expect_ok search "$work/naphthalene.mol" "$work/kekule.sdf" --json --aromatic
check_json '[m["index"] for m in d["matches"]] == [1] and d["matches"][0]["atoms"] == list(range(1, 11))'
check_json 'd["aromatic"] is True and d["bonds"] is True and d["searched"] == 7'
# Kekule benzene finds benzene alone; pyridine drawn with aromatic bonds finds pyridine; ethanol's single
# bonds find no bond of caffeine's rings, where --bonds found C-C-O along the six-ring.
expect_ok search "$ex/benzene.mol" "$ex/solvents.sdf" --json --aromatic
check_json '[m["index"] for m in d["matches"]] == [3]'
expect_ok search "$ex/pyridine.mol" "$ex/solvents.sdf" --json --aromatic
check_json '[m["index"] for m in d["matches"]] == [4]'
expect_ok search "$ex/ethanol.mol" "$ex/solvents.sdf" --json --aromatic
check_json '[m["index"] for m in d["matches"]] == [1, 2, 6]'
expect_ok search "$work/naphthalene.mol" "$work/kekule.sdf" --aromatic
tail -n 1 "$work/out" | grep -q '1 of 7 records contain .* (aromatic rings perceived' ||
  fail "$last: summary: $(tail -n 1 "$work/out")"

# ---- the trace: only with --trace, never the library's default file ----
expect_ok search "$ex/ethanol.mol" "$ex/solvents.sdf" --json
[ -e "$work/substrct.txt" ] && fail "search wrote substrct.txt without --trace"
expect_ok search "$ex/ethanol.mol" "$ex/solvents.sdf" --json --trace "$work/trace.txt"
[ -e "$work/substrct.txt" ] && fail "search wrote substrct.txt with --trace elsewhere"
# The pattern's oxygen (its atom 3) starts on the oxygen of record 1, ethanol.
[ "$(head -n 1 "$work/trace.txt")" = "level=0  0 0 3 3" ] || fail "trace: first line $(head -n 1 "$work/trace.txt")"
[ $(($(wc -l <"$work/trace.txt") % 4)) -eq 0 ] || fail "trace: not four lines per step"
grep -qx -- '--------------' "$work/trace.txt" || fail "trace: no separator line"

# ---- errors: one line on stderr, nothing on stdout ----
expect_error 1 search "$ex/nonexistent.mol" "$ex/solvents.sdf"
expect_error 1 search "$ex/benzene.mol" "$work/nonexistent.sdf"
printf 'no structure here\n' >"$work/junk.txt"
expect_error 1 search "$work/junk.txt" "$ex/solvents.sdf"
expect_error 1 search "$ex/benzene.mol" "$ex/solvents.sdf" --trace "$work/no-such-dir/trace.txt"
expect_error 2 search "$ex/benzene.mol"
expect_error 2 search "$ex/benzene.mol" "$ex/solvents.sdf" --format xyz
expect_error 2 search - - </dev/null
run search --help
[ "$rc" -eq 0 ] && grep -q -- '--bonds' "$work/out" && grep -q -- '--aromatic' "$work/out" || fail "search --help"

# ---- info: rings, ring sizes, ring count and groups ----
expect_ok info "$ex/solvents.sdf" --json
check_json '[r["rings"] for r in d["records"]] == [0, 0, 1, 1, 2, 0]'
check_json 'd["records"][4]["ring_sizes"] == [5, 6] and d["records"][4]["rings_in_molecule"] == 2'
check_json 'all(len(r["groups"]) == 29 for r in d["records"]) and list(d["records"][0]["groups"])[:3] == ["NSglBnd", "NCCSgl", "NDblBnd"]'
check_json 'd["records"][0]["groups"]["AnyOH"] == 1 and d["records"][1]["groups"]["COOH"] == 1'
check_json 'd["records"][3]["groups"]["NAroBnd"] == 6 and d["records"][4]["groups"]["NCON"] == 1'
check_json 'list(d["records"][0].keys()).index("rings") < list(d["records"][0].keys()).index("groups")'
# Benzene and pyridine one aromatic ring each; caffeine both (its six-ring has 6 pi electrons: two from the
# NMe nitrogens, none from the carbonyl carbons).
check_json '[r["aromatic_rings"] for r in d["records"]] == [0, 0, 1, 1, 2, 0]'
expect_ok info "$work/kekule.sdf"
grep -q '^  aromatic_rings    2$' "$work/out" || fail "$last: no aromatic_rings line: $(head -n 20 "$work/out")"

finish "search CLI"
