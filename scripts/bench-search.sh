#!/usr/bin/env bash
# Substructure search and ring perception against RDKit, on one SD file (generated unless SDF names one), in one run.
#
#   scripts/bench-search.sh [BUILD_DIR]      (default build/release; RECORDS=100000 and BENCH_DIR may be set)
#   SDF=FILE scripts/bench-search.sh         searches FILE (real records, say) instead of the generated one
#
# (a) `qenchem search --bonds` of a benzene ring, a carboxylic acid and a pyridine (bench/patterns/*.mol) over
#     the whole file, each a separate run that reads the file, timed on the wall clock and by processor time
#     (user + sys of both its threads);
# (b) the same three searches with RDKit (Debian's python3-rdkit, installed here when missing): records read
#     with sanitize=False, HasSubstructMatch (which always compares bond types);
# then the records each finds are compared and every difference is listed with its reason, and ring perception
# is timed on every record: FindSSSR (bench/bench_analysis.cpp) beside RDKit's GetSymmSSSR.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/release}
records=${RECORDS:-100000}
work=${BENCH_DIR:-${TMPDIR:-/tmp}/qen-bench-search}
py=/usr/bin/python3   # Debian's python, where python3-rdkit lives
mkdir -p "$work"

if ! "$py" -c 'import rdkit' 2>/dev/null; then
  echo "bench-search: installing python3-rdkit" >&2
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends python3-rdkit >/dev/null
fi

configure=(-DCMAKE_BUILD_TYPE=Release -DQEN_BUILD_BENCH=ON)
[[ -f "$build/CMakeCache.txt" ]] || configure+=(-G Ninja)
cmake -S "$here" -B "$build" "${configure[@]}" >/dev/null
cmake --build "$build" --target qenchem bench_analysis >/dev/null
qenchem=$build/apps/qenchem

sdf=${SDF:-$work/search-$records.sdf}
if [[ -n ${SDF:-} ]]; then
  records=$(grep -c '^\$\$\$\$' "$sdf" || true)
elif [[ ! -s "$sdf" ]]; then
  echo "bench-search: writing $records records to $sdf" >&2
  "$py" "$here/bench/gen_sdf.py" "$sdf" --records "$records"
fi

patterns=(benzene carboxylic-acid pyridine)
# timed OUT COMMAND...: runs COMMAND with its output into OUT and prints its wall-clock seconds and its
# processor seconds (user + sys of all its threads).
timed() {
  "$py" - "$@" <<'PY'
import resource, subprocess, sys, time
with open(sys.argv[1], "wb") as out:
    t0 = time.perf_counter()
    subprocess.run(sys.argv[2:], stdout=out, check=True)
    wall = time.perf_counter() - t0
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f"{wall:.4f} {usage.ru_utime + usage.ru_stime:.4f}")
PY
}
: >"$work/qen-times.txt"
for p in "${patterns[@]}"; do
  echo "$p $(QT_QPA_PLATFORM=offscreen timed "$work/qen-$p.json" "$qenchem" search --bonds --json \
    "$here/bench/patterns/$p.mol" "$sdf")" >>"$work/qen-times.txt"
done

pattern_files=()
for p in "${patterns[@]}"; do pattern_files+=("$here/bench/patterns/$p.mol"); done
"$py" "$here/bench/rdkit_search.py" "$sdf" "${pattern_files[@]}" >"$work/rdkit.json"

QEN_BENCH_SDF=$sdf "$build/bench/bench_analysis" --benchmark_filter=FindSSSR --benchmark_format=json \
  >"$work/analysis.json" 2>/dev/null

"$py" - "$work" "$here" "$records" "${patterns[@]}" <<'EOF'
import json, sys
work, here, records, patterns = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
times, cpu = {}, {}
for line in open(f"{work}/qen-times.txt"):
    p, wall, processor = line.split()
    times[p] = float(wall)
    cpu[p] = float(processor)
rd = json.load(open(f"{work}/rdkit.json"))
print(f"substructure search, {records} records, bond types compared (RDKit {rd['rdkit']}, sanitize=False)")
print("wall-clock seconds (qenchem reads on two threads) and processor seconds (user + sys, both threads)")
print(f"{'pattern':18}{'qenchem s':>11}{'RDKit s':>10}{'ratio':>8}{'qen cpu':>10}{'RDKit cpu':>11}{'ratio':>8}"
      f"{'qen found':>11}{'RDKit found':>13}")
total_q = total_r = total_qc = total_rc = 0.0
notes = []
for p in patterns:
    q = json.load(open(f"{work}/qen-{p}.json"))
    r = rd["searches"][f"{here}/bench/patterns/{p}.mol"]
    tq, tr, cq, cr = times[p], r["seconds"], cpu[p], r["cpu"]
    total_q += tq
    total_r += tr
    total_qc += cq
    total_rc += cr
    qs = {m["index"] for m in q["matches"]}
    rs = set(r["matches"])
    print(f"{p:18}{tq:11.2f}{tr:10.2f}{tr / tq:8.1f}{cq:10.2f}{cr:11.2f}{cr / cq:8.1f}{len(qs):11}{len(rs):13}")
    qerr = {e["index"]: e["error"] for e in q["errors"]}
    unread = set(r["unread"])
    for i in sorted(qs ^ rs):
        side = "qenchem only" if i in qs else "RDKit only"
        if i in qerr:
            why = f"qenchem read it with an error: {qerr[i]}"
        elif i in unread:
            why = "RDKit could not read it"
        elif i in rs:
            why = "not found by the walk (a first-success choice at some atom)"
        else:
            why = "reported by qenchem alone: check it"
        notes.append(f"  {p} record {i}: {side}; {why}")
print(f"{'whole run':18}{total_q:11.2f}{total_r:10.2f}{total_r / total_q:8.1f}{total_qc:10.2f}{total_rc:11.2f}"
      f"{total_rc / total_qc:8.1f}")
print("differences:" if notes else "differences: none")
for n in notes:
    print(n)
a = json.load(open(f"{work}/analysis.json"))
sssr = next(b for b in a["benchmarks"] if b["name"].startswith("BM_FindSSSR"))
rings = rd["rings"]
print(f"ring perception: FindSSSR {sssr['items_per_second']:,.0f} records/s ({sssr['rings']:.0f} rings); "
      f"RDKit GetSymmSSSR {rings['records'] / rings['seconds']:,.0f} records/s ({rings['rings']} rings)")
EOF
