#!/usr/bin/env bash
# qenchem's formula subcommands as scripts use them: formula, find-formula, and the formula keys of info.
# Usage: formula.sh <path to qenchem> <source dir>
set -u
qenchem=${1:?path to qenchem}
src=${2:?source dir}
source "$(dirname "$0")/harness.bash"

# ---- formula ----
expect_ok formula C6H12O6 --json
check_json 'list(d)[:6] == ["entries","text","text_isotopes","nominal_mass","exact_mass","average_weight"]'
check_json 'd["entries"] == [[6,12,6],[1,1,12],[8,16,6]] and d["text"] == "C6 H12 O6" and d["text_isotopes"] == "12C6 1H12 16O6"'
check_json 'd["nominal_mass"] == 180 and abs(d["exact_mass"] - 180.06339) < 1e-9 and abs(d["average_weight"] - 180.15894) < 1e-9'
check_json 'd["stopped_at"] is None'

expect_ok formula "Mg3 (P O4)2" --json
check_json 'd["entries"] == [[12,24,3],[15,31,2],[8,16,8]]'
expect_ok formula "Ca(O H)" --json
check_json 'd["entries"] == [[20,40,1],[8,16,1],[1,1,1]]'
expect_ok formula D2O --json
check_json 'd["text"] == "D2 O" and d["text_isotopes"] == "2D2 16O" and d["nominal_mass"] == 20'
expect_ok formula "13C1 C5 H12" --json
check_json 'd["entries"] == [[6,13,1],[6,12,5],[1,1,12]] and d["text_isotopes"] == "13C1 12C5 1H12"'
expect_ok formula C6H12O6
# Masses for people to the places of the element table, not the binary noise of a sum (180.06339000000003).
grep -qx "exact mass       180.063390 u" "$work/out" || fail "$last: exact mass line: $(grep exact "$work/out")"
grep -qx "average weight   180.15894 u" "$work/out" || fail "$last: weight line: $(grep weight "$work/out")"
expect_ok info "$src/examples/ethanol.mol"
grep -qx "  exact_mass        46.041865" "$work/out" || fail "$last: exact_mass line: $(grep exact "$work/out")"

# Symbols read in the case they are written in; text in small letters or capitals only reads letters written
# together as one symbol.
expect_ok formula CH4 --json
check_json 'd["entries"] == [[6,12,1],[1,1,4]] and d["stopped_at"] is None'
expect_ok formula CO2 --json
check_json 'd["entries"] == [[6,12,1],[8,16,2]]'
expect_ok formula "Ca(OH)2" --json
check_json 'd["entries"] == [[20,40,1],[8,16,2],[1,1,2]]'
expect_ok formula co2 --json
check_json 'd["entries"] == [[27,59,2]]'

# The parser never fails: it keeps what it read, says where it stopped, exits 0.
expect_note formula ch4 --json
check_json 'd["entries"] == [] and d["stopped_at"] == 1'
grep -q "position 1" "$work/err" || fail "$last: the note does not say where: $(cat "$work/err")"
expect_note formula c2h5oh --json
check_json 'd["entries"] == [[6,12,2],[1,1,5]] and d["stopped_at"] == 5'
expect_note formula "C256 H514" --json
check_json 'd["entries"] == [] and d["nominal_mass"] == 0'
expect_ok formula "" --json
check_json 'd["entries"] == []'

# Drawing.
expect_ok formula H2O -o "$work/water.png"
[ "$(head -c 4 "$work/water.png" | od -An -tx1 | tr -d ' ')" = "89504e47" ] || fail "$last: no PNG written"
expect_ok formula "13C1 C5 H12 O6" -o "$work/iso.png" --font-size 20 --isotopes always --json
check_json 'd["nominal_mass"] == 181'
[ -s "$work/iso.png" ] || fail "$last: no PNG written"
# As wide as the whole formula, also beyond 4000 pixels.
long="255Md255 255No255 255Lr255 255Fm255 255Es255 255Cf255 255Bk255 255Cm255 255Am255 255Pu255"
long="$long 255Np255 255Mo255 255Mn255 255Mg255 255Nd255 255Nb255 255Ne255 255Ni255 255Hg255 255Ho255"
expect_ok formula "$long" -o "$work/long.png" --font-size 60 --isotopes always
width=$(od -An -tu1 -j16 -N4 "$work/long.png" | awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4}')
[ "$width" -gt 6000 ] || fail "$last: the picture is $width pixels wide, too narrow for the formula"
expect_error 1 formula H2O -o "$work/no/such/folder/x.png"
expect_error 2 formula
expect_error 2 formula H2O --isotopes sometimes
expect_ok formula --help

# The formula of info reads back: same entries, same masses, labelled structures included.
py=python3
[ -x /usr/bin/python3 ] && py=/usr/bin/python3
for file in chloroform-d.mol ethanol.mol solvents.sdf; do
  expect_ok info "$src/examples/$file" --json
  cp "$work/out" "$work/info.json"
  count=$("$py" -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["records"]))' "$work/info.json")
  for ((i = 0; i < count; i++)); do
    text=$("$py" -c 'import json,sys; print(json.load(open(sys.argv[1]))["records"][int(sys.argv[2])]["formula"])' \
           "$work/info.json" "$i")
    expect_ok formula "$text" --json
    "$py" - "$work/info.json" "$i" "$work/out" <<'PY' || fail "formula $text: does not read back as info gave it"
import json, sys
rec = json.load(open(sys.argv[1]))["records"][int(sys.argv[2])]
back = json.load(open(sys.argv[3]))
ok = back["entries"] == rec["formula_entries"] and back["stopped_at"] is None
ok = ok and abs(back["exact_mass"] - rec["exact_mass"]) < 1e-9
sys.exit(0 if ok else 1)
PY
  done
done
expect_ok info "$src/examples/chloroform-d.mol" --json
check_json 'd["records"][0]["formula"] == "CDCl3" and d["records"][0]["formula_entries"] == [[6,12,1],[1,2,1],[17,35,3]]'
check_json 'abs(d["records"][0]["exact_mass"] - 118.92066) < 1e-5 and abs(d["records"][0]["weight"] - 120.3841) < 2e-3'
check_json 'd["records"][0]["hydrogens"] == 1'
expect_ok formula "[13C]C5H12" --json
check_json 'd["entries"] == [[6,13,1],[6,12,5],[1,1,12]]'
expect_ok formula "C2H4O[18O]" --json
check_json 'd["entries"] == [[6,12,2],[1,1,4],[8,16,1],[8,18,1]] and abs(d["exact_mass"] - 62.025376) < 1e-5'
expect_ok formula D2O --json
check_json 'abs(d["exact_mass"] - 20.023118) < 1e-5'

# ---- find-formula ----
expect_ok find-formula --bounds "C0-10 H0-22 O0-5" --mass 180 --json
check_json 'list(d) == ["matches","count"] and d["matches"][:4] == ["C10 H12 O3","C9 H8 O4","C8 H20 O4","C8 H4 O5"] and d["count"] == len(d["matches"])'
expect_ok find-formula --bounds "C10 H22 O5" --mass 180.4 --json
check_json 'd["matches"][0] == "C10 H12 O3"'
expect_ok find-formula --bounds "C0-10 H0-22 O0-6" --mass 180.0634 --exact --tol 0.005 --plausible --json
check_json '"C6 H12 O6" in d["matches"]'
expect_ok find-formula --bounds "C0-10 H0-22 O0-5" --mass 180 --plausible --json
check_json '"C8 H20 O4" not in d["matches"] and "C9 H8 O4" in d["matches"]'
expect_ok find-formula --bounds "C0-40 H0-80 N0-10 O0-15" --mass 300 --limit 2 --json
check_json 'd["count"] == 2'
expect_ok find-formula --bounds "13C0-1 C0-6 D0-2 H0-12" --mass 87 --json
check_json '"13C C6 D2" in d["matches"] or any(m.startswith("13C") for m in d["matches"])'
expect_ok find-formula --bounds "C0-10 O0-5" --mass 13 --json
check_json 'd["matches"] == [] and d["count"] == 0'
# Exact masses weigh deuterium as deuterium: heavy water at its own mass, not D4O.
expect_ok find-formula --bounds "D0-4 O0-2" --mass 20.0231 --exact --tol 0.005 --json
check_json 'd["matches"] == ["D2 O"]'
expect_ok find-formula --bounds "C0-10 H0-22 O0-5" --mass 180
tail -n 1 "$work/out" | grep -q "formulas" || fail "$last: no count line"
# With stderr on a terminal a ticker thread runs beside the search; it is stopped and its line wiped before
# the count, so stdout is the same as without a terminal and the terminal gets nothing but ticker lines.
cp "$work/out" "$work/found.txt"
(cd "$work" && script -qefc "$(printf '%q ' "$qenchem" find-formula --bounds "C0-10 H0-22 O0-5" --mass 180) >tty.txt" \
  /dev/null >tty.err </dev/null)
cmp -s "$work/found.txt" "$work/tty.txt" || fail "find-formula on a terminal: stdout differs from the run without one"
[ -z "$(sed -E $'s/\r\033\[K(searching: [0-9]+s, [0-9]+ found)?//g' "$work/tty.err" | tr -d '\r\n')" ] ||
  fail "find-formula on a terminal: more than the ticker on stderr: $(head -c 300 "$work/tty.err" | od -c | head -5)"

expect_error 2 find-formula --bounds "C0-10 Xx0-3" --mass 180
expect_error 2 find-formula --bounds "C5-2" --mass 180
expect_error 2 find-formula --bounds "C0-300" --mass 180
expect_error 2 find-formula --bounds "Fm0-2" --mass 180
expect_error 2 find-formula --bounds "c0-10" --mass 180
expect_error 2 find-formula --bounds "" --mass 180
expect_error 2 find-formula --bounds "C0-10" --mass nan
expect_error 2 find-formula --bounds "C0-10" --mass 180 --tol -1
expect_error 2 find-formula --bounds "C0-10"
expect_error 2 find-formula --bounds "H1 He1 Li1 Be1 B1 C1 N1 O1 F1 Ne1 Na1 Mg1 Al1 Si1 P1 S1 Cl1 Ar1 K1 Ca1 Sc1" --mass 3

# ---- info: the formula keys ----
expect_ok info "$src/examples/ethanol.mol" --json
check_json 'd["records"][0]["formula"] == "C2H6O" and d["records"][0]["formula_entries"] == [[6,12,2],[1,1,6],[8,16,1]]'
check_json 'd["records"][0]["hydrogens"] == 6 and abs(d["records"][0]["weight"] - 46.06952) < 1e-9 and abs(d["records"][0]["exact_mass"] - 46.041865) < 1e-9'
expect_ok info "$src/examples/acetate.mol" --json
check_json 'd["records"][0]["formula"] == "C2H3O2" and d["records"][0]["hydrogens"] == 3'
cat >"$work/isotope.mol" <<'EOF'
13C methane
  test

  2  1  0  0  0  0  0  0  0  0999 V2000
    0.0000    0.0000    0.0000 C   1  0  0  0  0  0  0  0  0  0  0  0
    1.5000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
  1  2  1  0
M  END
EOF
expect_ok info "$work/isotope.mol" --json
check_json 'd["records"][0]["formula"] == "[13C]CH6" and d["records"][0]["formula_entries"] == [[6,13,1],[6,12,1],[1,1,6]]'

finish "formula CLI"
