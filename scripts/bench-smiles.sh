#!/usr/bin/env bash
# SMILES against RDKit in one run, on 100,000 SMILES made from real and generated SD data (bench/gen_smiles.py):
#   (a) qen.read_smiles with formula and weight against MolFromSmiles + CalcMolFormula + MolWt
#   (b) qenchem convert FILE --all -o OUT.smi (canonical SMILES) against MolFromSmiles + MolToSmiles
#   (c) 2-D layout (qen's compute_2d_coords) against RDKit's Compute2DCoords, with its own depictor and with
#       CoordGen, on the first 2,000 structures of the SMILES file and on RDKit's sample SD files
# bench/bench_smiles.py and bench/bench_layout.py say what is timed.
#
# Usage: scripts/bench-smiles.sh [a|b|c]...   (default: all three)
# Environment: QEN_BENCH_BUILD (Release build folder, default build/release), QEN_BENCH_SDF (generated SD file,
#   default build/bench-100k.sdf), QEN_BENCH_SMILES (the SMILES file, default build/bench-smiles-100k.smi; both
#   made when missing), QEN_BENCH_RUNS (default 3).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${QEN_BENCH_BUILD:-$here/build/release}
sdf=${QEN_BENCH_SDF:-$here/build/bench-100k.sdf}
smi=${QEN_BENCH_SMILES:-$here/build/bench-smiles-100k.smi}
runs=${QEN_BENCH_RUNS:-3}
parts=${*:-a b c}
py=/usr/bin/python3   # Debian's python, where python3-rdkit lives
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

cd "$here"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEN_BUILD_BENCH=ON >/dev/null
fi
if ! grep -q 'CMAKE_BUILD_TYPE:STRING=Release' "$build/CMakeCache.txt"; then
  echo "$build is no Release build: speed figures come from Release builds only" >&2
  exit 1
fi
cmake --build "$build" --parallel 2 --target qenchem qen_python >/dev/null
if ! "$py" -c 'import rdkit' 2>/dev/null; then
  echo "installing python3-rdkit ..." >&2
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq >/dev/null
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends python3-rdkit rdkit-data >/dev/null
fi
if [ ! -f "$smi" ]; then
  mkdir -p "$(dirname "$smi")"
  if [ ! -f "$sdf" ]; then
    echo "generating $sdf ..." >&2
    mkdir -p "$(dirname "$sdf")"
    "$py" bench/gen_sdf.py "$sdf" --records 100000 --seed 1
  fi
  echo "generating $smi ..." >&2
  "$py" bench/gen_smiles.py "$smi" --sdf "$sdf" --count 100000
fi

echo "load: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
for part in $parts; do
  case $part in
    a|b) PYTHONPATH="$build/python" "$py" bench/bench_smiles.py "$smi" "$build/apps/qenchem" --runs "$runs" --only "$part" ;;
    c)
      PYTHONPATH="$build/python" "$py" bench/bench_layout.py --smiles "$smi" --limit 2000 --repeat "$runs"
      PYTHONPATH="$build/python" "$py" bench/bench_layout.py --repeat "$runs"
      ;;
    *) echo "unknown part '$part' (a, b, c)" >&2; exit 2 ;;
  esac
done
