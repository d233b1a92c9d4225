#!/usr/bin/env bash
# qenchem's element-data subcommands as scripts use them: element, cas, edx, compress, decompress.
# Usage: cdata.sh <path to qenchem> <source dir>
set -u
qenchem=${1:?path to qenchem}
source "$(dirname "$0")/harness.bash"

# ---- element ----
expect_ok element Fe --json
check_json 'list(d)[:13] == ["Z","symbol","name","nominal_mass","exact_mass","average_weight","vdw_radius","column","row","outer_electrons","short_config","full_config","edx"]'
check_json 'd["Z"] == 26 and d["name"] == "iron" and d["nominal_mass"] == 56 and d["exact_mass"] == 55.934934'
check_json 'd["column"] == 7 and d["row"] == 3 and d["vdw_radius"] == 0 and d["edx"] == {"K": 6.398, "L": 0.705, "M": 0}'
expect_ok element 43 --json
check_json 'd["symbol"] == "Tc" and d["short_config"] == "[Kr] 4d5 5s2" and d["outer_electrons"] == 2 and d["average_weight"] == 0'
check_json 'd["full_config"] == "1s2 2s2 2p6 3s2 3p6 3d10 4s2 4p6 4d5 5s2"'
expect_ok element 3 --json
check_json 'd["name"] == "litium" and d["edx"] is None'
expect_ok element O --json
check_json 'd["vdw_radius"] == 1.4 and isinstance(d["vdw_radius"], float)'
expect_ok element Fe
grep -q 'iron' "$work/out" || fail "element Fe: plain output lacks the name"
expect_error 1 element CL
expect_error 1 element Xx
expect_error 1 element 0
expect_error 1 element 104
expect_error 1 element 99999999999999999999
expect_error 2 element
expect_error 2 element Fe --bogus

# ---- cas ----
expect_ok cas 7732-18-5 --json
check_json 'list(d) == ["valid","number","text"] and d == {"valid": True, "number": 7732185, "text": "7732-18-5"}'
expect_ok cas 7732186 --json
check_json 'd == {"valid": False, "number": 7732186, "text": "7732-18-6"}'
expect_ok cas 58082 --json
check_json 'd == {"valid": True, "number": 58082, "text": "58-08-2"}'
expect_ok cas "  64-17-5 " --json
check_json 'd["valid"] is True and d["number"] == 64175'
expect_ok cas " 64175  " --json
check_json 'd["valid"] is True and d["number"] == 64175'
expect_ok cas 7732-185 --json
check_json 'd == {"valid": False, "number": None, "text": None}'
# Too long for the 32-bit field: no number at all, never 7732185 wrapped around.
expect_ok cas 4302699-48-1 --json
check_json 'd == {"valid": False, "number": None, "text": None}'
expect_ok cas 4302699481 --json
check_json 'd == {"valid": False, "number": None, "text": None}'
expect_ok cas 7732-18-5
grep -q '7732185' "$work/out" || fail "cas 7732-18-5: plain output lacks the number"
expect_error 2 cas

# ---- edx ----
expect_ok edx 29 --json
check_json 'd["K"] == 8.04 and d["L"] == 0.93 and d["M"] == 0 and d["count"] == 2'
expect_ok edx Rh --json
check_json 'd["K"] == 0 and d["L"] == 2.696 and d["count"] == 1'
expect_ok edx --window 6.39 6.41 --json
check_json 'd["count"] == 1 and d["lines"][0]["energy"] == 6.398 and d["lines"][0]["Z"] == 26 and d["lines"][0]["symbol"] == "Fe"'
expect_ok edx --window 0 100 --json
check_json 'd["count"] == 147 == len(d["lines"]) and [l["energy"] for l in d["lines"]] == sorted(l["energy"] for l in d["lines"])'
expect_ok edx --window 100 200 --json
check_json 'd == {"lines": [], "count": 0}'
expect_ok edx --window 8.04 8.04
grep -q 'Cu' "$work/out" || fail "edx --window 8.04 8.04: plain output lacks Cu"
expect_error 1 edx 3
expect_error 1 edx 93
expect_error 2 edx
expect_error 2 edx --window 1
expect_error 2 edx --window a b

# ---- compress / decompress ----
expect_ok compress Methanol
[ "$(cat "$work/out")" = "$(printf '\xc3\xa7\xc3\xbc\xc3\xbd')" ] || fail "compress Methanol: $(od -c "$work/out")"
packed=$("$qenchem" compress Methylbenzoate)
expect_ok decompress "$packed"
[ "$(cat "$work/out")" = "methylbenzoate" ] || fail "decompress: got $(cat "$work/out")"
expect_ok compress "Essigsaeureethylester" --json
check_json 'd["input"] == "Essigsaeureethylester" and d["characters"] == len(d["result"]) < 21'
# Characters above U+00FF are no codes and stay as they are.
expect_ok decompress "α-$(printf '\xc2\x8b')"
[ "$(cat "$work/out")" = "α-methyl" ] || fail "decompress alpha: got $(cat "$work/out")"
expect_ok compress ""
[ "$(cat "$work/out")" = "" ] || fail "compress of nothing gave $(cat "$work/out")"
expect_error 2 compress
expect_error 2 decompress

# ---- help ----
for sub in element cas edx compress decompress; do
  expect_ok "$sub" --help
  grep -q 'Usage' "$work/out" || fail "$sub --help prints no usage"
done

finish "cdata CLI"
