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
