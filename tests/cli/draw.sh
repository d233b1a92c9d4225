#!/usr/bin/env bash
# `qenchem draw` as scripts use it: pictures of one record, of every record or a range into a folder,
# and of a grid page; y up unless --y-down; bad requests fail in one line and leave nothing behind.
# Usage: draw.sh <path to qenchem> <source dir>
set -u
qenchem=${1:?path to qenchem}
src=${2:?source dir}
source "$(dirname "$0")/harness.bash"
odd="$src/tests/data/odd-records.sdf"
py=/usr/bin/python3

# png_check FILE PYTHON_EXPR: the PNG decodes; the expression sees w, h, rows (lists of (r, g, b)) and ink.
png_check() {
  "$py" "$(dirname "$0")/png_check.py" "$1" "$2" || fail "$last: PNG check failed on $1: $2"
}

# nothing_left DIR: DIR holds no file, hidden temporaries included.
nothing_left() {
  [ -z "$(find "$1" -mindepth 1 2>/dev/null | head -1)" ] || fail "$last: left behind: $(find "$1" -mindepth 1 | head -3)"
}

# Methanol standing upright in the file: O above C when y grows upwards.
cat >"$work/upright.mol" <<'EOF'
methanol
  test

  2  1  0  0  0  0  0  0  0  0999 V2000
    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    0.0000    1.5000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0
  1  2  1  0
M  END
EOF
cat >"$work/ion.mol" <<'EOF'
sodium
  test

  1  0  0  0  0  0  0  0  0  0999 V2000
    0.0000    0.0000    0.0000 Na  0  0  0  0  0  0  0  0  0  0  0  0
M  CHG  1   1   1
M  END
EOF

# ---- one record ----
expect_ok draw "$src/examples/caffeine.mol" -o "$work/caffeine.png" --style classic
png_check "$work/caffeine.png" 'w == 300 and h == 200 and len(ink) > 200'
# The SVG puts every bond where the PNG has it: each line starts on an inked pixel of the PNG (filling the
# picture, so that the area the structure is fitted into decides the scale).
expect_ok draw "$src/examples/caffeine.mol" -o "$work/filled.png" --max-bond 0 --style classic
expect_ok draw "$src/examples/caffeine.mol" -o "$work/filled.svg" --max-bond 0 --style classic
png_check "$work/filled.png" '(lambda starts: len(starts) >= 15 and all(rows[int(float(y))][int(float(x))] == (128, 0, 0)
  for x, y in starts))(__import__("re").findall(r"points=\"([^\",]*),([^\" ]*) ", open(sys.argv[1][:-4] + ".svg").read()))'
expect_ok draw "$src/examples/caffeine.mol" -o "$work/caffeine-all.svg" --mode all --size 240x180
grep -q '<svg' "$work/caffeine-all.svg" && grep -q 'viewBox="0 0 240 180"' "$work/caffeine-all.svg" || fail "$last: not an SVG of 240 x 180 pixels"
expect_ok draw "$src/examples/solvents.sdf" --record 5 -o "$work/r5.PNG" --size 120x90 --max-bond 0 --mode numbers --style classic
png_check "$work/r5.PNG" 'w == 120 and h == 90 and ink'

# y up by default: the OH label is drawn above the carbon end, and below it with --y-down.
expect_ok draw "$work/upright.mol" -o "$work/up.png" --style classic
png_check "$work/up.png" 'ink and sum(y for x, y in ink) / len(ink) < h / 2 - 3'
expect_ok draw "$work/upright.mol" -o "$work/down.png" --y-down --style classic
png_check "$work/down.png" 'ink and sum(y for x, y in ink) / len(ink) > h / 2 + 3'

expect_ok draw "$work/upright.mol" -o "$work/straight.png" --straighten
run draw "$work/ion.mol" -o "$work/ion.png" --straighten
[ "$rc" -eq 1 ] && grep -q "cannot straighten" "$work/err" || fail "$last: a structure without bonds was straightened (exit $rc)"
[ -e "$work/ion.png" ] && fail "$last: wrote a picture it refused"

# A record read with a warning is drawn as read; a rejected one is an error.
run draw "$odd" --record 5 -o "$work/query.png"
[ "$rc" -eq 0 ] && grep -q "drawn as read" "$work/err" || fail "$last: exit $rc, stderr $(cat "$work/err")"
expect_error 1 draw "$odd" --record 3 -o "$work/o/x.png"
# Past the end: the message counts the records the file has.
expect_error 1 draw "$src/examples/solvents.sdf" --record 99 -o "$work/x.png"
grep -q "has 6 records, not 99" "$work/err" || fail "$last: $(cat "$work/err")"
# Before the first: the message gives the record numbers there are.
expect_error 2 draw "$src/examples/solvents.sdf" --record 0 -o "$work/x.png"
grep -q "0 is outside 1 to 2147483647" "$work/err" || fail "$last: $(cat "$work/err")"

# ---- bad requests: one line, exit 1 or 2, nothing left behind ----
mkdir -p "$work/o"
while read -r code args; do
  eval "set -- $args"
  expect_error "$code" draw "$@"
  nothing_left "$work/o"
done <<EOF
1 "$odd" --record 99 -o "$work/o/x.png"
1 "$work/none.mol" -o "$work/o/x.png"
2 "$odd" --size 0x10 -o "$work/o/x.png"
2 "$odd" --size 32768x10 -o "$work/o/x.png"
2 "$odd" --size 20000x20000 -o "$work/o/x.png"
2 "$odd" --size 300 -o "$work/o/x.png"
2 "$odd" -o "$work/o/x.gif"
2 "$odd" -o "$work/o/x.png" --to svg
2 "$odd" --records 4-2 -o "$work/o/f"
2 "$odd" --style classic --highlight "$src/examples/benzene.mol" -o "$work/o/g.png"
1 "$odd" --highlight "$work/none.mol" -o "$work/o/g.png"
2 "$odd" --style old -o "$work/o/g.png"
2 "$odd" --grid 300x300 -o "$work/o/g.png"
2 "$odd" --all --record 2 -o "$work/o/f"
1 "$odd" --records 50-60 -o "$work/o/f"
1 "$odd" -o "$work/o/missing/x.png"
1 "$odd" -o "$work/o/missing/x.svg"
1 "$odd" --grid 2x2 -o "$work/o/missing/g.svg"
EOF
# A picture named like its own input, however spelt, is refused and the input kept.
cp "$src/examples/ethanol.mol" "$work/o/in.png"
ln -s in.png "$work/o/link.svg"
expect_error 2 draw "$work/o/in.png" --format mol -o "$work/o/in.png"
expect_error 2 draw "$work/o/in.png" --format mol -o "$work/o/link.svg"
expect_error 2 draw "$work/o/in.png" --format mol --grid 1x1 -o "$work/o/link.svg"
cmp -s "$src/examples/ethanol.mol" "$work/o/in.png" || fail "draw over its own input changed the input"
rm "$work/o/in.png" "$work/o/link.svg"
touch "$work/o/plain"
expect_error 2 draw "$odd" --all -o "$work/o/plain"
rm "$work/o/plain"
chmod a-w "$work/o"
if [ ! -w "$work/o" ]; then  # root writes anyway
  expect_error 1 draw "$odd" -o "$work/o/x.png"
  nothing_left "$work/o"
fi
chmod u+w "$work/o"

# ---- every record, a range ----
run draw "$odd" --all -o "$work/all"
[ "$rc" -eq 1 ] || fail "$last: exit $rc with rejected records"
[ "$(cd "$work/all" && echo *)" = "000001.png 000002.png 000004.png 000005.png 000006.png 000009.png 000010.png" ] ||
  fail "$last: files $(cd "$work/all" && echo *)"
[ "$(grep -c 'skipped$' "$work/err")" -eq 3 ] && grep -q '^qenchem: record 3: .*more than 63 atoms' "$work/err" ||
  fail "$last: rejected records not reported one a line: $(cat "$work/err")"
[ -s "$work/out" ] && fail "$last: wrote to stdout"
png_check "$work/all/000010.png" 'w == 300 and h == 200'

expect_ok draw "$odd" --records 9- -o "$work/tail" --to svg --size 100x80
[ "$(cd "$work/tail" && echo *)" = "000009.svg 000010.svg" ] || fail "$last: files $(cd "$work/tail" && echo *)"
run draw "$odd" --records 2-3 -o "$work/range"
[ "$rc" -eq 1 ] && [ "$(cd "$work/range" && echo *)" = "000002.png" ] || fail "$last: exit $rc, files $(cd "$work/range" && echo *)"
run draw "$odd" --records 9-12 -o "$work/past"
[ "$rc" -eq 1 ] && [ "$(cd "$work/past" && echo *)" = "000009.png 000010.png" ] && grep -q "has 10 records" "$work/err" ||
  fail "$last: a range past the end: exit $rc, $(cat "$work/err")"

# ---- a grid page ----
expect_ok draw "$src/examples/solvents.sdf" --grid 3x2 --size 150x100 -o "$work/grid.png" --style classic
png_check "$work/grid.png" 'w == 450 and 200 < h < 260 and len({x // 150 + 3 * (y // (h // 2)) for x, y in ink}) == 6'
expect_ok draw "$src/examples/solvents.sdf" --grid 2x1 -o "$work/grid.svg"
grep -q '<svg' "$work/grid-001.svg" && grep -q 'ethanol' "$work/grid-001.svg" || fail "$last: grid SVG without names"
run draw "$odd" --grid 4x3 -o "$work/oddgrid.png"
[ "$rc" -eq 1 ] && [ "$(grep -c 'skipped$' "$work/err")" -eq 3 ] || fail "$last: exit $rc, stderr $(cat "$work/err")"

# ---- the modern style (the default) ----
# Antialiased, element-coloured and on white; the structure fills the picture.
expect_ok draw "$src/examples/caffeine.mol" -o "$work/modern.png"
png_check "$work/modern.png" '(w == 300 and h == 200 and not ink and rows[0][0] == (255, 255, 255)
  and any(r > 200 and g < 60 and b < 60 for row in rows for r, g, b in row)
  and any(b > 180 and r < 90 for row in rows for r, g, b in row)
  and len({c for row in rows for c in row}) > 30
  and (lambda p: max((max(x for x, y in p) - min(x for x, y in p)) / w, (max(y for x, y in p) - min(y for x, y in p)) / h) > 0.85)(
    [(x, y) for y in range(h) for x in range(w) if rows[y][x] != (255, 255, 255)]))'
# Upright methanol: the red OH label above the carbon end, below it with --y-down.
expect_ok draw "$work/upright.mol" -o "$work/mup.png"
png_check "$work/mup.png" '(lambda red: red and sum(y for x, y in red) / len(red) < h / 2)([(x, y) for y in range(h) for x in range(w) if rows[y][x][0] > 200 and rows[y][x][1] < 80])'
expect_ok draw "$work/upright.mol" -o "$work/mdown.png" --y-down
png_check "$work/mdown.png" '(lambda red: red and sum(y for x, y in red) / len(red) > h / 2)([(x, y) for y in range(h) for x in range(w) if rows[y][x][0] > 200 and rows[y][x][1] < 80])'
# The matches of a pattern are highlighted; a pattern that does not match highlights nothing.
expect_ok draw "$src/examples/benzene.mol" -o "$work/hl.png" --highlight "$src/examples/benzene.mol"
png_check "$work/hl.png" 'any(abs(r - 255) < 3 and abs(g - 176) < 6 and abs(b - 176) < 6 for row in rows for r, g, b in row)'
expect_ok draw "$src/examples/benzene.mol" -o "$work/nohl.png" --highlight "$src/examples/pyridine.mol"
png_check "$work/nohl.png" 'not any(abs(r - 255) < 3 and abs(g - 176) < 6 and abs(b - 176) < 6 for row in rows for r, g, b in row)'
expect_ok draw "$src/examples/caffeine.mol" -o "$work/clear.png" --transparent
"$py" -c 'import sys; d = open(sys.argv[1], "rb").read(); sys.exit(0 if d[25] == 6 else 1)' "$work/clear.png" ||
  fail "$last: a transparent picture without an alpha channel"

# Names reach an SVG escaped: markup characters and a script tag stay text, in both styles and in grids.
hostile='AT&T <script>alert(1)</script> "q" '"'"'a'"'"''
{ printf '%s\n' "$hostile"; tail -n +2 "$src/examples/ethanol.mol"; printf '$$$$\n'; } >"$work/hostile.sdf"
for style in modern classic; do
  expect_ok draw "$work/hostile.sdf" -o "$work/hostile-$style.svg" --style "$style"
  expect_ok draw "$work/hostile.sdf" --grid 1x1 -o "$work/hostile-grid-$style.svg" --style "$style"
  for f in "$work/hostile-$style.svg" "$work/hostile-grid-$style.svg"; do
    "$py" - "$f" <<'EOF' || fail "$last: $f is not valid XML holding the name as text"
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert not any(e.tag.endswith("script") for e in root.iter()), "a live script element"
texts = "".join(e.text or "" for e in root.iter())
assert "AT&T" in texts and "<script>" in texts, texts
EOF
  done
done
grep -q 'font-family="[^"]*sans-serif"' "$work/hostile-modern.svg" || fail "$last: no generic font family in the SVG"

# ---- grid pages: records beyond one page go on further pages; a rejected record gets a cell ----
mkdir -p "$work/pages"
run draw "$odd" --grid 2x2 -o "$work/pages/p.png"
[ "$rc" -eq 1 ] && [ "$(cd "$work/pages" && echo *)" = "p-001.png p-002.png p-003.png" ] ||
  fail "$last: exit $rc, pages $(cd "$work/pages" && echo *)"
run draw "$odd" --grid 2x2 --records 3-3 -o "$work/pages/one.svg"
[ "$rc" -eq 1 ] && grep -q 'not drawn' "$work/pages/one.svg" || fail "$last: the rejected record has no cell saying why"
expect_ok draw "$src/examples/solvents.sdf" --grid 3x2 -o "$work/pages/all.png"
[ -e "$work/pages/all.png" ] && [ ! -e "$work/pages/all-001.png" ] || fail "$last: a grid that fits one page was numbered"

# A SMILES as the pattern: caffeine's N-methyl groups are highlighted; a text that is neither file nor SMILES fails.
expect_ok draw "$src/examples/caffeine.mol" -o "$work/smiles-hl.png" --highlight 'CN'
"$py" "$src/tests/cli/png_check.py" "$work/smiles-hl.png" 'any(abs(r - 255) < 3 and abs(g - 176) < 6 and abs(b - 176) < 6 for row in rows for r, g, b in row)' ||
  fail "$last: the SMILES pattern's matches are not highlighted"
expect_error 1 draw "$src/examples/caffeine.mol" -o "$work/o/bad-hl.png" --highlight 'C1CC(('
expect_ok draw --help
grep -q 'OUT-001.png' "$work/out" || fail "$last: --help does not name the page files"
expect_error 2 draw "$odd"
finish draw
