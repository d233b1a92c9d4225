#!/usr/bin/python3
"""RDKit's side of the SMILES benchmarks (bench/bench_smiles.py runs it as a process of its own).

    rdkit_smiles.py read FILE.smi        MolFromSmiles, then CalcMolFormula and MolWt, for every line
    rdkit_smiles.py convert FILE.smi OUT  MolFromSmiles, then MolToSmiles (canonical) and the name into OUT

Prints one line of JSON: lines, structures read, and the loop's processor and wall-clock seconds (import and
start-up not included; bench_smiles.py measures the whole process as well).
"""
import json
import sys
import time

from rdkit import Chem, RDLogger
from rdkit.Chem import Descriptors, rdMolDescriptors


def main():
    RDLogger.DisableLog("rdApp.*")
    mode, path = sys.argv[1], sys.argv[2]
    lines = ok = 0
    cpu0, wall0 = time.process_time(), time.perf_counter()
    if mode not in ("read", "convert"):
        sys.exit("unknown mode %r (read, convert)" % mode)
    out = open(sys.argv[3], "w") if mode == "convert" else None
    with open(path) as f:
        for text in f:
            parts = text.split(None, 1)
            if not parts:
                continue
            lines += 1
            mol = Chem.MolFromSmiles(parts[0])
            if mol is None:
                continue
            if out is None:
                rdMolDescriptors.CalcMolFormula(mol)
                Descriptors.MolWt(mol)
            else:
                try:
                    smiles = Chem.MolToSmiles(mol)
                except RuntimeError:  # RDKit 2022.09 trips on a few double-bond stereo layouts
                    continue
                out.write(smiles + " " + (parts[1] if len(parts) > 1 else "\n"))
            ok += 1
    if out is not None:
        out.close()
    print(json.dumps({"lines": lines, "ok": ok, "cpu": time.process_time() - cpu0,
                      "wall": time.perf_counter() - wall0}))


if __name__ == "__main__":
    main()
