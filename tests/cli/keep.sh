#!/usr/bin/env bash
# What qenchem keeps of a file on its way through: every SD data item (info props, convert --all), the
# coordinates in the file's unit and the wedges (checked against RDKit when it is installed), records over the
# atom limit read with their hydrogens folded, and shard folders that merge without overwriting each other.
qenchem=$1
src=$2
source "$src/tests/cli/harness.bash"

data=$src/tests/data

# ---- info: every item, numbers as numbers, text as text, a repeated name's first value ----
expect_ok info "$data/items-wedges.sdf" --json
check_json 'd["records"][0]["props"] == {"ID": "ALA-0001", "SOURCE": "vendor A\nbatch 7", "MELTP": 258, "score": -7.25, "note": ">300 (dec.)"}'
check_json 'list(d["records"][0]["props"]) == ["ID", "SOURCE", "MELTP", "score", "note"]'
check_json 'd["records"][1]["props"] == {"ID": "PEN-0002", "BOILP": 119.5, "CAS_RN": "3899-34-1"}'
check_json 'all(r["folded_hydrogens"] == 0 for r in d["records"])'

# ---- a record of 70 atoms, 46 of them plain hydrogens ----
expect_ok info "$data/tricosanone-70.sdf" --json
check_json 'd["records"][0]["ok"] and d["records"][0]["atoms"] == 24 and d["records"][0]["folded_hydrogens"] == 46'
check_json 'd["records"][0]["formula"] == "C23H46O" and abs(d["records"][0]["weight"] - 338.62) < 0.01'

# ---- convert --all: items, coordinates and wedges as read ----
expect_ok convert "$data/items-wedges.sdf" --all -o all.sdf
grep -v '^  *QN\|RDKit\|qenchem' "$data/items-wedges.sdf" >"$work/in.txt"
grep -v '^  *QN\|RDKit\|qenchem' "$work/all.sdf" >"$work/back.txt"
cmp -s "$work/in.txt" "$work/back.txt" || fail "convert --all changed the SD file: $(diff "$work/in.txt" "$work/back.txt" | head -5)"
expect_ok convert "$data/alanine-3d.mol" -o ala.mol
[ "$(sed -n '5,17p' "$data/alanine-3d.mol" | cut -c1-30)" = "$(sed -n '5,17p' "$work/ala.mol" | cut -c1-30)" ] ||
  fail "convert moved the atoms of a 3-D molfile"

# Every example and fixture through every MDL writer and back through RDKit: same atoms, bonds, places,
# wedges and items.
if /usr/bin/python3 -c 'import rdkit' 2>/dev/null; then
  for f in "$src"/examples/*.mol "$data/alanine-3d.mol"; do
    b=$(basename "$f" .mol)
    expect_ok convert "$f" -o "$b.mol"
    expect_ok convert "$f" -o "$b.ctab"
    expect_ok convert "$f" --all -o "$b.sdf"
  done
  for f in "$src"/examples/*.sdf "$data/items-wedges.sdf"; do
    expect_ok convert "$f" --all -o "$(basename "$f" .sdf)-all.sdf"
  done
  /usr/bin/python3 - "$src" "$work" <<'PY' || fail "RDKit does not read back what qenchem wrote"
import glob, os, sys
from rdkit import Chem, RDLogger
RDLogger.DisableLog("rdApp.*")
src, work = sys.argv[1:]

def same(a, b, what):
    assert a.GetNumAtoms() == b.GetNumAtoms(), what
    for x, y in zip(a.GetAtoms(), b.GetAtoms()):
        assert (x.GetAtomicNum(), x.GetFormalCharge(), x.GetIsotope()) == (y.GetAtomicNum(), y.GetFormalCharge(), y.GetIsotope()), what
    pa, pb = a.GetConformer().GetPositions(), b.GetConformer().GetPositions()
    assert abs(pa - pb).max() < 1e-4, f"{what}: atoms moved by {abs(pa - pb).max()}"
    # A bond's direction matters only for a wedge or hash, which starts at its first atom.
    def bonds(m):
        out = []
        for bd in m.GetBonds():
            i, j, d = bd.GetBeginAtomIdx(), bd.GetEndAtomIdx(), str(bd.GetBondDir())
            out.append((min(i, j), max(i, j), str(bd.GetBondType()), d, i if d != "NONE" else -1))
        return sorted(out)
    assert bonds(a) == bonds(b), what
    assert a.GetPropsAsDict() == b.GetPropsAsDict(), f"{what}: {a.GetPropsAsDict()} != {b.GetPropsAsDict()}"

def mols(path):
    return [m for m in Chem.SDMolSupplier(path, sanitize=False, removeHs=False)]

inputs = glob.glob(f"{src}/examples/*.mol") + [f"{src}/tests/data/alanine-3d.mol"]
for f in inputs:
    b = os.path.basename(f)[:-4]
    a = Chem.MolFromMolFile(f, sanitize=False, removeHs=False)
    same(a, Chem.MolFromMolFile(f"{work}/{b}.mol", sanitize=False, removeHs=False), f"{b}.mol")
    ctab = open(f"{work}/{b}.ctab").read()
    same(a, Chem.MolFromMolBlock("\n\n\n" + ctab, sanitize=False, removeHs=False), f"{b}.ctab")
    [m] = mols(f"{work}/{b}.sdf")
    same(a, m, f"{b}.sdf")
for f in glob.glob(f"{src}/examples/*.sdf") + [f"{src}/tests/data/items-wedges.sdf"]:
    b = os.path.basename(f)[:-4]
    ins, outs = mols(f), mols(f"{work}/{b}-all.sdf")
    assert len(ins) == len(outs), b
    for k, (x, y) in enumerate(zip(ins, outs)):
        same(x, y, f"{b} record {k + 1}")
PY
fi

# ---- shard folders: named by byte offset, so all shards merge without losing a file ----
cat "$data/items-wedges.sdf" "$data/items-wedges.sdf" "$data/items-wedges.sdf" >"$work/six.sdf"
mkdir -p "$work/merged"
for k in 1 2 3; do
  expect_ok convert "$work/six.sdf" --all --shard "$k/3" -o "part$k/"
  cp "$work"/part$k/* "$work/merged/"
done
[ "$(ls "$work/merged" | wc -l)" -eq 6 ] || fail "shard folders overwrote each other: $(ls "$work/merged" | tr '\n' ' ')"
[ -f "$work/merged/000000000000.mol" ] || fail "the first record is not named by its offset: $(ls "$work/merged" | tr '\n' ' ')"

finish keep
