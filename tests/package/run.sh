#!/usr/bin/env bash
# The package a user installs: installs the built tree, builds tests/package against it with find_package(qen)
# and runs the program; then does the same for the units that need no Qt, configured with QEN_WITH_QT=OFF.
# Usage: run.sh <build dir> <source dir>
set -euo pipefail
build=${1:?build dir}
src=${2:?source dir}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
quiet() { "$@" >"$work/log" 2>&1 || { cat "$work/log" >&2; echo "package: failed: $*" >&2; exit 1; }; }

# With Qt: the tree this test belongs to.
quiet cmake --install "$build" --prefix "$work/full"
for h in host/qt/QEN_qthost.h host/qt/QEN_qtcanvas.h cstruct/QEN_cstruct.h; do
  [ -f "$work/full/include/qen/$h" ] || { echo "package: $h is not installed" >&2; exit 1; }
done
if find "$work/full/include" -name '*_p.h' | grep -q .; then
  echo "package: private headers installed" >&2
  exit 1
fi
quiet cmake -S "$src/tests/package" -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$work/full" -DCMAKE_BUILD_TYPE=
quiet cmake --build "$work/consumer"
"$work/consumer/consumer"

# Without Qt: the library units alone, then the same program without the Qt part. Built without optimisation
# or debug information, which is quickest, and the same everywhere for a compiler cache.
quiet cmake -S "$src" -B "$work/noqt-build" -G Ninja -DQEN_WITH_QT=OFF -DQEN_BUILD_PYTHON=OFF -DCMAKE_BUILD_TYPE=
quiet cmake --build "$work/noqt-build"
quiet cmake --install "$work/noqt-build" --prefix "$work/noqt"
[ ! -e "$work/noqt/include/qen/host/qt" ] || { echo "package: host/qt installed without Qt" >&2; exit 1; }
quiet cmake -S "$src/tests/package" -B "$work/consumer-noqt" -G Ninja -DCMAKE_PREFIX_PATH="$work/noqt" \
  -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON -DCMAKE_BUILD_TYPE=
quiet cmake --build "$work/consumer-noqt"
"$work/consumer-noqt/consumer"
