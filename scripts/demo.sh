#!/usr/bin/env bash
# Runs qenchem on a few inputs and on the bundled examples, the way a new user would.
set -euo pipefail
qenchem=${1:-build/release/apps/qenchem}
here=$(cd "$(dirname "$0")/.." && pwd)
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
run() { printf '\n$ qenchem %s\n' "$*"; "$qenchem" "$@"; }

run element Fe
run element 43 --json
run cas 7732-18-5
run cas 7732186 --json
run edx 29
run edx --window 6.3 6.5
run compress Methanol
run decompress "$("$qenchem" compress Methylbenzoate)"
run info "$here/examples/ethanol.mol"
run info "$here/examples/acetate.mol" --json
run info "$here/examples/solvents.sdf"
run convert "$here/examples/chloroform-d.mol" --to contab -o -
run formula "C6H12O6"
run find-formula --bounds "C0-10 H0-22 N0-4 O0-6" --mass 180.0634 --exact --tol 0.005 --plausible
formula_png=$(dirname "$qenchem")/demo-formula.png
run formula "Mg3 (P O4)2" --font-size 24 -o "$formula_png" && echo "formula drawn: $formula_png"
run search "$here/examples/ethanol.mol" "$here/examples/solvents.sdf"
run search "$here/examples/benzene.mol" "$here/examples/solvents.sdf" --bonds --json
run info "$here/examples/caffeine.mol"
out=$(dirname "$qenchem")
run draw "$here/examples/caffeine.mol" -o "$out/demo-caffeine.png" && echo "structure drawn: $out/demo-caffeine.png"
run draw "$here/examples/caffeine.mol" -o "$out/demo-caffeine.svg" --mode all && echo "structure drawn: $out/demo-caffeine.svg"
run draw "$here/examples/solvents.sdf" --grid 3x2 --size 200x150 -o "$out/demo-solvents.png" &&
  echo "grid page drawn: $out/demo-solvents.png"

# The same files from Python, when the package is built next to qenchem (build/<preset>/python).
pydir=$(dirname "$qenchem")/../python
if compgen -G "$pydir/qen/_qen*.so" >/dev/null; then
  printf '\n$ python3 python/examples/demo.py\n'
  PYTHONPATH="$pydir" /usr/bin/python3 "$here/python/examples/demo.py" "$here/examples"
fi
