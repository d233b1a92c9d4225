#!/usr/bin/env bash
# qenchem info --inchi: the standard InChI and key of each record (keys as Open Babel gives
# them for the same files), the library's warnings, and no keys without the flag.
# Usage: inchi.sh <path to qenchem> <source dir>
set -u
qenchem=${1:?path to qenchem}
src=${2:?source dir}
ex="$src/examples"
source "$(dirname "$0")/harness.bash"

expect_ok info "$ex/caffeine.mol" --json --inchi
check_json 'd["records"][0]["inchikey"] == "RYYVLZVUVIJVGH-UHFFFAOYSA-N" and d["records"][0]["inchi_message"] == ""'
check_json 'd["records"][0]["inchi"] == "InChI=1S/C8H10N4O2/c1-10-4-9-6-5(10)7(13)12(3)8(14)11(6)2/h4H,1-3H3"'
check_json 'list(d["records"][0])[-3:] == ["inchi", "inchikey", "inchi_message"]'
run info "$ex/acetate.mol" --jsonl --inchi  # the summary goes to stderr
[ "$rc" -eq 0 ] || fail "$last: exit $rc"
check_json 'd["inchikey"] == "QTBSBXVTEAMEQO-UHFFFAOYSA-M" and "Proton(s) added/removed" in d["inchi_message"]'
expect_ok info "$ex/solvents.sdf" --json --inchi
check_json 'all(r["inchikey"] is not None and len(r["inchikey"]) == 27 for r in d["records"])'
expect_ok info "$ex/chloroform-d.mol" --inchi
grep -q '^  inchikey *HEDRZPFGACZZDS-MICDWDOJSA-N$' "$work/out" || fail "info --inchi: plain output lacks the key"
expect_ok info "$ex/caffeine.mol" --json
check_json '"inchi" not in d["records"][0] and "inchikey" not in d["records"][0]'

finish inchi
