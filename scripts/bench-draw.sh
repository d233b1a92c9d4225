#!/usr/bin/env bash
# Drawing speed against RDKit: the first 1,000 records of a real SD file drawn to 300 x 200 PNG files, one file
# per record, by one `qenchem draw --records 1-1000` process and by RDKit's MolDraw2DCairo; FORMAT=svg draws
# SVG files instead (RDKit's MolDraw2DSVG), STYLE=classic draws qenchem's classic style (default: modern).
#
#   scripts/bench-draw.sh [BUILD_DIR] [SDF]      (default build/release; RECORDS=1000 and BENCH_DIR may be set)
#
# Without SDF the input is RDKit's own sample SD files (Debian's rdkit-data: NCI, PubChem, BZR, EGFR, CDK2,
# 975 real records in all), joined and repeated until there are RECORDS records. python3-rdkit and rdkit-data
# are installed here when missing. Both sides are timed as whole processes, process start and module import
# included: CPU time (user + system, what the comparison is made on: the machine may be shared) and the wall
# clock. Records a side cannot read or draw are skipped and counted; the counts and the bytes of the files
# written are printed.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/release}
sdf=${2:-}
records=${RECORDS:-1000}
format=${FORMAT:-png}
style=${STYLE:-modern}
work=${BENCH_DIR:-${TMPDIR:-/tmp}/qen-bench-draw}
py=/usr/bin/python3   # Debian's python, where python3-rdkit lives
mkdir -p "$work"

need=()
"$py" -c 'import rdkit' 2>/dev/null || need+=(python3-rdkit)
samples=(/usr/share/RDKit/Data/NCI/first_200.props.sdf /usr/share/RDKit/Projects/DbCLI/testData/pubchem.200.sdf
         /usr/share/RDKit/Projects/DbCLI/testData/bzr.sdf /usr/share/RDKit/Contrib/PBF/testData/egfr.sdf
         /usr/share/RDKit/Contrib/Fastcluster/testdata/cdk2.sdf)
[[ -z "$sdf" && ! -s "${samples[0]}" ]] && need+=(rdkit-data)
if [[ ${#need[@]} -gt 0 ]]; then
  echo "bench-draw: installing ${need[*]}" >&2
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

if [[ -z "$sdf" ]]; then
  sdf=$work/rdkit-samples-$records.sdf
  : >"$sdf"
  while [[ $(grep -c '^\$\$\$\$' "$sdf") -lt $records ]]; do
    for f in "${samples[@]}"; do cat "$f" >>"$sdf"; done
  done
fi

configure=(-DCMAKE_BUILD_TYPE=Release)
[[ -f "$build/CMakeCache.txt" ]] || configure+=(-G Ninja)
cmake -S "$here" -B "$build" "${configure[@]}" >/dev/null
cmake --build "$build" --target qenchem >/dev/null
qenchem=$build/apps/qenchem

rm -rf "$work/qen" "$work/rdkit"
TIMEFORMAT='%R %U %S'   # wall, user and system seconds of a timed command
set +e
{ time QT_QPA_PLATFORM=offscreen "$qenchem" draw "$sdf" --records "1-$records" --size 300x200 --to "$format" \
    --style "$style" -o "$work/qen" 2>"$work/qen-err.txt"; } 2>"$work/qen-time.txt"
qrc=$?
set -e
[[ $qrc -le 1 ]] || { cat "$work/qen-err.txt" >&2; exit 1; }
{ time "$py" "$here/bench/rdkit_draw.py" "$sdf" "$work/rdkit" "$records" "$format" >"$work/rdkit.json"; } \
  2>"$work/rdkit-time.txt"

"$py" - "$work" "$records" "$sdf" "$format" "$style" <<'PY'
import json, os, sys
work, records = sys.argv[1], int(sys.argv[2])
fmt, style = sys.argv[4], sys.argv[5]
rd = json.load(open(f"{work}/rdkit.json"))
q_files = len(os.listdir(f"{work}/qen"))
q_skipped = sum(1 for line in open(f"{work}/qen-err.txt") if line.rstrip().endswith("; skipped"))


def times(name):
    wall, user, system = map(float, open(f"{work}/{name}-time.txt").read().split()[-3:])
    return wall, user + system


def folder_bytes(folder):
    return sum(entry.stat().st_size for entry in os.scandir(folder))


(wq, cq), (wr, cr) = times("qen"), times("rdkit")
bq, br = folder_bytes(f"{work}/qen"), folder_bytes(f"{work}/rdkit")
print(f"drawing {records} records of {sys.argv[3]} to 300x200 {fmt.upper()} files, qenchem's {style} style "
      f"(RDKit {rd['rdkit']} {'MolDraw2DSVG' if fmt == 'svg' else 'MolDraw2DCairo'})")
print(f"{'':10}{'CPU s':>8}{'wall s':>8}{'records/s':>11}{'drawn':>7}{'skipped':>9}{'bytes/file':>12}")
print(f"{'qenchem':10}{cq:8.2f}{wq:8.2f}{records / cq:11.0f}{q_files:7}{q_skipped:9}{bq / max(q_files, 1):12.0f}")
print(f"{'RDKit':10}{cr:8.2f}{wr:8.2f}{records / cr:11.0f}{rd['drawn']:7}{rd['skipped']:9}"
      f"{br / max(rd['drawn'], 1):12.0f}")
print(f"qenchem is {cr / cq:.1f} times as fast by CPU time (user + system), {wr / wq:.1f} times by the wall clock "
      f"(whole processes; RDKit's loop alone took {rd['seconds']:.2f} s on the wall clock)")
PY
