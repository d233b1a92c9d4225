#!/usr/bin/env bash
# qenview in a real window on a virtual X server (Xvfb): opens caffeine, straightens and exports it, moves the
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

# Straightened and exported as SVG first; the pointer is moved onto the straightened drawing.
timeout 60 xvfb-run -a -s "-screen 0 800x600x24" \
  "$qenview" "$src/examples/caffeine.mol" --straighten --export "$work/export.svg" \
  --probe-atom 2 --screenshot "$work/shot.png" >"$work/out" 2>"$work/err"
rc=$?
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
[ "$rc" -eq 0 ] || fail "qenview exit $rc: $(cat "$work/err")"
grep -q '<polyline' "$work/export.svg" 2>/dev/null || fail "no SVG exported"
# Atom 2 of the file is a ring nitrogen: the nearest atom is reported with its label and distance, and its
# ring is highlighted.
grep -q '^atom 2 N  distance [0-9.]*  at x' "$work/out" || fail "status bar: $(head -1 "$work/out")"
grep -q 'ring of [56]$' "$work/out" || fail "no ring next to the cursor: $(head -1 "$work/out")"
grep -q '^highlight [56] ring$' "$work/out" || fail "highlight: $(tail -1 "$work/out")"

/usr/bin/python3 - "$work/shot.png" <<'PY' || fail "screenshot check"
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
pos, idat = 8, b""
while pos < len(data):
    n, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + n]
    if kind == b"IHDR":
        w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
    elif kind == b"IDAT":
        idat += body
    pos += 12 + n
bpp = {2: 3, 6: 4}[ctype]
raw, stride = zlib.decompress(idat), w * bpp
prev = bytearray(stride)
structure = highlight = 0
for y in range(h):
    f = raw[y * (stride + 1)]
    line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    if f == 1:
        for i in range(bpp, stride): line[i] = (line[i] + line[i - bpp]) & 255
    elif f == 2:
        for i in range(stride): line[i] = (line[i] + prev[i]) & 255
    elif f == 3:
        for i in range(stride): line[i] = (line[i] + ((line[i - bpp] if i >= bpp else 0) + prev[i]) // 2) & 255
    elif f == 4:
        for i in range(stride):
            a, b, c = (line[i - bpp] if i >= bpp else 0), prev[i], (prev[i - bpp] if i >= bpp else 0)
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    for x in range(0, stride, bpp):
        r, g, b = line[x], line[x + 1], line[x + 2]
        structure += (r, g, b) == (128, 0, 0)          # bonds and labels in the structure colour
        highlight += r > 200 and 110 < g < 215 and b < 170  # the orange overlay over the light background
    prev = line
print(f"structure pixels {structure}, highlight pixels {highlight}")
sys.exit(0 if structure > 150 and highlight > 150 else 1)
PY

if [ "$failures" -ne 0 ]; then
  cp "$work/shot.png" "${TMPDIR:-/tmp}/qenview-failed-shot.png" 2>/dev/null && echo "screenshot: ${TMPDIR:-/tmp}/qenview-failed-shot.png" >&2
  echo "qenview: $failures check(s) failed" >&2
  exit 1
fi
echo "qenview: all checks passed"
