#!/usr/bin/env bash
# Aromaticity against RDKit, and the speed of `search --aromatic` beside `search --bonds`.
#
#   scripts/bench-aromatic.sh [BUILD_DIR]    (default build/release; RECORDS=100000, REPS=5 and BENCH_DIR may be set)
#
# Files: RDKit's own sample SD files (Debian's rdkit-data) and the generated file of bench/gen_sdf.py.
# (a) agreement: per record, `qenchem info --json`'s aromatic_rings beside the number of RDKit's rings whose
#     bonds are all aromatic (sanitised molecules), and per Kekule pattern of bench/patterns/ the records
#     `qenchem search --aromatic` finds beside those RDKit's HasSubstructMatch finds (bench/rdkit_aromatic.py);
#     only records both read are compared, and every difference is listed with the record's name;
# (b) speed: on the generated file, each pattern searched with --bonds and with --aromatic (each a separate
#     run that reads the whole file, aromaticity of every record perceived), timed by /usr/bin/time; the
#     fastest of REPS rounds counts, since other work on the machine only ever slows a run down.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/release}
records=${RECORDS:-100000}
work=${BENCH_DIR:-${TMPDIR:-/tmp}/qen-bench-aromatic}
py=/usr/bin/python3   # Debian's python, where python3-rdkit lives
mkdir -p "$work"

"$here/bench/install-rdkit.sh"

configure=(-DCMAKE_BUILD_TYPE=Release -DQEN_BUILD_BENCH=ON)
[[ -f "$build/CMakeCache.txt" ]] || configure+=(-G Ninja)
cmake -S "$here" -B "$build" "${configure[@]}" >/dev/null
cmake --build "$build" --target qenchem >/dev/null
qenchem=$build/apps/qenchem
export QT_QPA_PLATFORM=offscreen

generated=$work/generated-$records.sdf
if [[ ! -s "$generated" ]]; then
  echo "bench-aromatic: writing $records records to $generated" >&2
  "$py" "$here/bench/gen_sdf.py" "$generated" --records "$records"
fi
files=("$generated")
while IFS= read -r f; do files+=("$f"); done < <(find /usr/share/RDKit -name '*.sdf' | sort)

patterns=(benzene pyridine pyrrole furan thiophene imidazole naphthalene indole)
pattern_files=()
for p in "${patterns[@]}"; do pattern_files+=("$here/bench/patterns/$p.mol"); done

# (a) agreement
: >"$work/qen-files.txt"
for k in "${!files[@]}"; do
  f=${files[$k]}
  echo "$k $f" >>"$work/qen-files.txt"
  "$qenchem" info --json "$f" >"$work/info-$k.json"
  for p in "${patterns[@]}"; do
    "$qenchem" search --aromatic --json "$here/bench/patterns/$p.mol" "$f" >"$work/search-$k-$p.json"
  done
done
"$py" "$here/bench/rdkit_aromatic.py" "${pattern_files[@]}" -- "${files[@]}" >"$work/rdkit.json"

# (b) speed: REPS rounds (default 5), the two modes one after the other in each, the fastest round kept
: >"$work/times.txt"
for ((round = 1; round <= ${REPS:-5}; ++round)); do
  for p in benzene pyridine naphthalene; do
    for mode in --bonds --aromatic; do
      /usr/bin/time -f "$p $mode %e %U" -a -o "$work/times.txt" \
        "$qenchem" search "$mode" --json "$here/bench/patterns/$p.mol" "$generated" >/dev/null
    done
  done
done

"$py" - "$work" "$here" "${patterns[@]}" <<'EOF'
import json, os, sys
work, here, patterns = sys.argv[1], sys.argv[2], sys.argv[3:]
rd = json.load(open(f"{work}/rdkit.json"))
files = [line.split(" ", 1) for line in open(f"{work}/qen-files.txt").read().splitlines()]
print(f"aromaticity against RDKit {rd['rdkit']} (sanitised molecules)")
ring_same = ring_both = 0
hits = {p: [0, 0, 0] for p in patterns}  # RDKit hits, of those found, extra
notes = []
for k, f in files:
    info = json.load(open(f"{work}/info-{k}.json"))
    r = rd["files"][f]
    short = os.path.relpath(f, "/usr/share/RDKit") if f.startswith("/usr/share/RDKit") else os.path.basename(f)
    both = set()
    for rec in info["records"]:
        i = rec["index"]
        if not rec["ok"] or i > len(r["rings"]) or r["rings"][i - 1] is None:
            continue
        both.add(i)
        ring_both += 1
        if rec["aromatic_rings"] == r["rings"][i - 1]:
            ring_same += 1
        else:
            notes.append(f"  {short} record {i} ({rec['name']}): aromatic rings {rec['aromatic_rings']}, "
                         f"RDKit {r['rings'][i - 1]}")
    file_hits = []
    for p in patterns:
        q = {m["index"] for m in json.load(open(f"{work}/search-{k}-{p}.json"))["matches"]} & both
        rs = set(r["matches"][f"{here}/bench/patterns/{p}.mol"]) & both
        hits[p][0] += len(rs)
        hits[p][1] += len(rs & q)
        hits[p][2] += len(q - rs)
        file_hits.append(f"{p} {len(q & rs)}/{len(rs)}+{len(q - rs)}")
        for i in sorted(q ^ rs):
            side = "qenchem only" if i in q else "RDKit only"
            notes.append(f"  {short} record {i} ({r['names'][i - 1]}): {p}: {side}")
    unread = len(info["records"]) - len(both)
    print(f"{short}: {len(both)} records compared ({unread} not read by one side); " + ", ".join(file_hits))
print(f"aromatic ring count equal on {ring_same} of {ring_both} records ({100.0 * ring_same / max(ring_both, 1):.2f}%)")
print(f"{'pattern':14}{'RDKit hits':>12}{'found':>8}{'found %':>9}{'extra':>7}{'extra %':>9}")
for p in patterns:
    total, found, extra = hits[p]
    print(f"{p:14}{total:12}{found:8}{100.0 * found / max(total, 1):9.2f}{extra:7}{100.0 * extra / max(total, 1):9.2f}")
print("differences:" if notes else "differences: none")
for n in notes[:200]:
    print(n)
if len(notes) > 200:
    print(f"  ... and {len(notes) - 200} more")
times = {}
for line in open(f"{work}/times.txt"):
    p, mode, wall, user = line.split()
    best = times.get((p, mode), (float("inf"), float("inf")))
    times[(p, mode)] = (min(best[0], float(wall)), min(best[1], float(user)))
print("search speed on the generated file, fastest of the rounds (reading included; CPU time in brackets):")
print(f"{'pattern':14}{'--bonds s':>16}{'--aromatic s':>16}{'ratio':>14}")
for p in sorted({p for p, _ in times}, key=lambda p: patterns.index(p)):
    (bw, bu), (aw, au) = times[(p, "--bonds")], times[(p, "--aromatic")]
    print(f"{p:14}{bw:8.2f} ({bu:5.2f}){aw:8.2f} ({au:5.2f}){aw / bw:6.2f} ({au / bu:4.2f})")
EOF
