#!/usr/bin/env bash
# qenchem and SMILES: arguments that name no file, SMILES and CSV files, info --smiles, convert to
# SMILES, search with a SMILES pattern.
# Usage: smiles.sh <path to qenchem> <source dir>
set -u
qenchem=${1:?path to qenchem}
src=${2:?source dir}
ex="$src/examples"
source "$(dirname "$0")/harness.bash"

# ---- a SMILES argument ----
expect_ok info 'c1ccncc1' --json --smiles
check_json 'd["read"] == 1 and d["records"][0]["formula"] == "C5H5N" and d["records"][0]["smiles"] == "c1ccncc1"'
check_json 'd["records"][0]["coords"] is False and list(d["records"][0].keys())[-1] == "smiles"'
expect_ok info '[NH4+].[O-]C(C)=O' --json
check_json 'd["records"][0]["formula"] == "C2H7NO2" and d["records"][0]["charge"] == 0 and "smiles" not in d["records"][0]'
# No such file and no SMILES: one error names both reasons.
expect_error 1 info 'C1CC'
grep -q "No such file.*read as SMILES: unclosed ring 1 at 2" "$work/err" || fail "$last: $(cat "$work/err")"

# ---- SMILES and CSV files: a bad line is a record with its line number, and reading goes on ----
printf 'CCO ethanol\n\nC1CC broken\nc1ccccc1\tbenzene\n' >"$work/few.smi"
expect_ok info few.smi --json --smiles
check_json 'd["read"] == 3 and d["failed"] == 1 and [r["name"] for r in d["records"]] == ["ethanol", "", "benzene"]'
check_json 'd["records"][1]["error"] == "line 3: unclosed ring 1 at 2" and d["records"][2]["smiles"] == "c1ccccc1"'
printf 'ID,Price,SMILES\nA-1,10,CCO\nA-2,"1,5",c1ccncc1\n' >"$work/catalogue.csv"
expect_ok info catalogue.csv --json
check_json '[(r["name"], r["formula"]) for r in d["records"]] == [("A-1", "C2H6O"), ("A-2", "C5H5N")]'
printf 'name\tsmiles\nwater\tO\n' >"$work/water.tsv"
expect_ok info water.tsv --json
check_json 'd["records"][0]["name"] == "water" and d["records"][0]["formula"] == "H2O"'
printf 'name,structure\nx,CCO\n' >"$work/nosmiles.csv"
expect_error 1 info nosmiles.csv
grep -q "no 'smiles' column" "$work/err" || fail "$last: $(cat "$work/err")"

# Shards of a SMILES file: every line in exactly one shard, with its offset and file line number.
expect_ok info few.smi --json --shard 1/3
check_json '[(r["name"], r["offset"]) for r in d["records"]] == [("ethanol", 0), ("", 13)]'
check_json 'd["records"][1]["error"] == "line 3: unclosed ring 1 at 2"'
expect_ok info few.smi --json --shard 2/3
check_json '[(r["index"], r["name"], r["offset"]) for r in d["records"]] == [(1, "benzene", 25)]'
expect_ok info few.smi --json --shard 3/3
check_json 'd["records"] == [] and d["read"] == 0'

# ---- convert: canonical SMILES with names, whatever the atom order of the input ----
expect_ok convert "$ex/solvents.sdf" --all -o "$work/solvents.smi"
[ "$(wc -l <"$work/solvents.smi")" -eq 6 ] || fail "convert --all -o .smi: not 6 lines: $(cat "$work/solvents.smi")"
grep -qx 'CCO ethanol' "$work/solvents.smi" || fail "convert --all -o .smi: no 'CCO ethanol' line: $(cat "$work/solvents.smi")"
expect_ok convert solvents.smi --all -o "$work/again.smi"
cmp -s "$work/solvents.smi" "$work/again.smi" || fail "SMILES written, read and written again differ"
expect_ok convert 'OCC' -o - --to smiles
[ "$(cat "$work/out")" = "CCO" ] || fail "$last: $(cat "$work/out")"
expect_ok convert "$ex/caffeine.mol" -o "$work/caffeine.smi"
grep -qx 'Cn1cnc2c1c(=O)n(C)c(=O)n2C caffeine' "$work/caffeine.smi" || fail "$last: $(cat "$work/caffeine.smi")"

# ---- search with a SMILES pattern ----
expect_ok search 'c1ccncc1' "$ex/solvents.sdf" --json --aromatic
check_json 'd["searched"] == 6 and [m["name"] for m in d["matches"]] == ["pyridine"]'

finish "smiles CLI"
