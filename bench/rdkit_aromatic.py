#!/usr/bin/python3
"""The peer side of scripts/bench-aromatic.sh: RDKit's aromaticity on the records of SD files.

Usage: rdkit_aromatic.py PATTERN.mol [PATTERN.mol ...] -- SDF [SDF ...]

Records are read with ForwardSDMolSupplier and sanitised, which perceives aromaticity by RDKit's default model.
For every record: the number of rings of its ring set (RingInfo after sanitising) whose bonds are all aromatic,
or null when RDKit cannot read or sanitise the record; and for every pattern (a Kekule molfile, sanitised the
same way) whether HasSubstructMatch finds it. Prints one JSON document:
{"rdkit": version, "files": {SDF: {"rings": [...], "names": [...], "matches": {PATTERN: [1-based indices]}}}}.
"""
import json
import sys

from rdkit import Chem, RDLogger


def aromatic_rings(mol):
    rings = mol.GetRingInfo().BondRings()
    return sum(all(mol.GetBondWithIdx(b).GetIsAromatic() for b in ring) for ring in rings)


def read_file(sdf, patterns):
    rings, names = [], []
    matches = {p: [] for p in patterns}
    with open(sdf, "rb") as f:
        for index, mol in enumerate(Chem.ForwardSDMolSupplier(f), start=1):
            if mol is None:
                rings.append(None)
                names.append(None)
                continue
            rings.append(aromatic_rings(mol))
            names.append(mol.GetProp("_Name") if mol.HasProp("_Name") else "")
            for p, query in patterns.items():
                if mol.HasSubstructMatch(query):
                    matches[p].append(index)
    return {"rings": rings, "names": names, "matches": matches}


def main():
    args = sys.argv[1:]
    if "--" not in args:
        sys.exit(__doc__)
    cut = args.index("--")
    pattern_files, sdfs = args[:cut], args[cut + 1:]
    RDLogger.DisableLog("rdApp.*")
    patterns = {}
    for p in pattern_files:
        query = Chem.MolFromMolFile(p)
        if query is None:
            sys.exit(f"rdkit_aromatic: cannot read the pattern {p}")
        patterns[p] = query
    doc = {"rdkit": Chem.rdBase.rdkitVersion, "files": {s: read_file(s, patterns) for s in sdfs}}
    json.dump(doc, sys.stdout)
    print()


if __name__ == "__main__":
    main()
