#!/usr/bin/env bash
# qenview without a display (an export is written and the viewer exits; otherwise it says there is no display),
# then in a real window on a virtual X server (Xvfb): opens caffeine, straightens and exports it, moves the
# real mouse pointer onto a ring nitrogen, and checks the status bar's text and a screenshot (structure drawn,
# ring highlighted).
# Usage: qenview.sh <path to qenview> <source dir>
set -u
qenview=${1:?path to qenview}
src=${2:?source dir}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset QT_QPA_PLATFORM  # a real X display this time, not the offscreen platform of the other tests
export XDG_RUNTIME_DIR=$work

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Without a display there is no window: an export is written and the viewer exits; without one it says why.
nodisplay() { timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$qenview" "$@" >"$work/out" 2>"$work/err"; }
nodisplay "$src/examples/caffeine.mol" --export "$work/headless.png"
rc=$?
[ "$rc" -eq 0 ] && [ -s "$work/headless.png" ] || fail "no display, --export: exit $rc, $(cat "$work/err")"
nodisplay "$src/examples/caffeine.mol"
rc=$?
[ "$rc" -eq 1 ] && grep -q "no display" "$work/err" || fail "no display: exit $rc, $(cat "$work/err")"
printf 'Dear reader,\n' >"$work/letter.txt"
nodisplay "$work/letter.txt" --export "$work/letter.png"
rc=$?
[ "$rc" -eq 1 ] && grep -q "cannot tell the format" "$work/err" && ! grep -q -- "--format" "$work/err" ||
  fail "unreadable file without a display: exit $rc, $(cat "$work/err")"

# Straightened and exported as SVG first; the pointer is moved onto the straightened drawing.
timeout 60 xvfb-run -a -s "-screen 0 800x600x24" \
  "$qenview" "$src/examples/caffeine.mol" --straighten --export "$work/export.svg" \
  --probe-atom 2 --screenshot "$work/shot.png" >"$work/out" 2>"$work/err"
rc=$?
[ "$rc" -eq 0 ] || fail "qenview exit $rc: $(cat "$work/err")"
grep -q '<text[^>]*sans-serif' "$work/export.svg" 2>/dev/null || fail "no modern SVG exported"
# Atom 2 of the file is a ring nitrogen: the nearest atom is reported with its label and distance, and its
# ring is highlighted.
grep -q '^atom 2 N  distance [0-9.]*  at x' "$work/out" || fail "status bar: $(head -1 "$work/out")"
grep -q 'ring of [56]$' "$work/out" || fail "no ring next to the cursor: $(head -1 "$work/out")"
grep -q '^highlight [56] ring$' "$work/out" || fail "highlight: $(tail -1 "$work/out")"

# Bonds and labels in the structure colour, and the orange overlay over the light background.
/usr/bin/python3 "$src/tests/cli/png_check.py" "$work/shot.png" \
  'len(ink) > 150 and sum(r > 200 and 110 < g < 215 and b < 170 for row in rows for r, g, b in row) > 150' ||
  fail "screenshot check"

# A record's name reaches the exported SVG as text: markup in it stays text, no live script.
{ printf '%s\n' 'AT&T <script>alert(1)</script> "q" '"'"'a'"'"''; tail -n +2 "$src/examples/ethanol.mol"; } >"$work/hostile.mol"
timeout 60 xvfb-run -a -s "-screen 0 800x600x24" "$qenview" "$work/hostile.mol" --export "$work/hostile.svg" \
  --probe-atom 1 --screenshot "$work/shot2.png" >/dev/null 2>&1 || fail "qenview could not export a record with markup in its name"
/usr/bin/python3 - "$work/hostile.svg" <<'PY' || fail "the exported SVG is not valid XML holding the name as text"
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert not any(e.tag.endswith("script") for e in root.iter())
assert "AT&T <script>" in "".join(e.text or "" for e in root.iter())
PY

if [ "$failures" -ne 0 ]; then
  cp "$work/shot.png" "${TMPDIR:-/tmp}/qenview-failed-shot.png" 2>/dev/null && echo "screenshot: ${TMPDIR:-/tmp}/qenview-failed-shot.png" >&2
  echo "qenview: $failures check(s) failed" >&2
  exit 1
fi
echo "qenview: all checks passed"
