#!/usr/bin/env bash
# The qen package installed as users install it, from a built tree: `cmake --install` of the python component
# into a prefix, and a wheel from `python3 -m build --no-isolation` installed into a fresh venv. Each copy must
# import from where it was installed (not from the build tree) and read an SD file.
# Usage: install.sh SOURCE_DIR BUILD_DIR SITE_DIR_UNDER_PREFIX PYTHON
set -euo pipefail
src=$1 build=$2 site=$3 python=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset PYTHONPATH

check() {  # interpreter, folder the package must come from
  "$1" - "$2" "$src/examples/solvents.sdf" <<'PY'
import os, sys
import qen
where = os.path.realpath(os.path.dirname(qen.__file__))
assert where.startswith(os.path.realpath(sys.argv[1])), "qen imported from " + where
names = [m.name for m in qen.read_sdf(sys.argv[2])]
assert names[:2] == ["ethanol", "acetic acid"], names
assert str(qen.Formula("C8 H10 N4 O2")) == "C8H10N4O2"
PY
}

cmake --install "$build" --prefix "$work/prefix" --component python >/dev/null
cd "$work"  # not the build tree, whose python/qen the current folder could offer
PYTHONPATH="$work/prefix/$site" check "$python" "$work/prefix/$site/qen"
echo "cmake --install: $work/prefix/$site/qen"

# The wheel, built from this tree's module (QEN_BUILD_DIR: nothing is compiled again).
(cd "$src" && QEN_BUILD_DIR="$build" "$python" -m build --no-isolation --wheel --outdir "$work/dist" >"$work/build.log" 2>&1) ||
  { cat "$work/build.log"; exit 1; }
wheel=$(ls "$work"/dist/qen-*.whl)
"$python" -m venv "$work/venv"
"$work/venv/bin/python" -m pip install --quiet --no-index --no-deps "$wheel"
check "$work/venv/bin/python" "$work/venv/lib"
echo "wheel: $(basename "$wheel") in a venv"
