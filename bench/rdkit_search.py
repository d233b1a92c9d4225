#!/usr/bin/python3
"""The peer side of scripts/bench-search.sh: RDKit's substructure search and ring perception on an SD file.

Usage: rdkit_search.py SDF PATTERN.mol [PATTERN.mol ...]

For each pattern the whole file is read with ForwardSDMolSupplier(sanitize=False) and every record is tested
with HasSubstructMatch, which always compares bond types (as `qenchem search --bonds` does). Molecules are not
sanitized, so aromaticity is what the file draws. Then the file is read once more and GetSymmSSSR is
timed on every record (the reading not counted). Prints one JSON document: per pattern the seconds (wall
clock and processor time) and the 1-based indices of the matching records and of those RDKit cannot read
(such a record still takes its index), then the
ring timing.
"""
import json
import sys
import time

from rdkit import Chem, RDLogger


def search(sdf, pattern_file):
    pattern = Chem.MolFromMolFile(pattern_file, sanitize=False)
    if pattern is None:
        sys.exit(f"rdkit_search: cannot read the pattern {pattern_file}")
    matches, unread = [], []
    start, start_cpu = time.perf_counter(), time.process_time()
    with open(sdf, "rb") as f:
        for index, mol in enumerate(Chem.ForwardSDMolSupplier(f, sanitize=False), start=1):
            if mol is None:
                unread.append(index)
            elif mol.HasSubstructMatch(pattern):
                matches.append(index)
    return {"seconds": time.perf_counter() - start, "cpu": time.process_time() - start_cpu, "matches": matches,
            "unread": unread}


def rings(sdf):
    """GetSymmSSSR on every record; records are read one at a time and only ring perception is timed."""
    seconds, records, total = 0.0, 0, 0
    clock = time.perf_counter
    with open(sdf, "rb") as f:
        for mol in Chem.ForwardSDMolSupplier(f, sanitize=False):
            if mol is None:
                continue
            t0 = clock()
            total += len(Chem.GetSymmSSSR(mol))
            seconds += clock() - t0
            records += 1
    return {"seconds": seconds, "records": records, "rings": total}


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    RDLogger.DisableLog("rdApp.*")
    sdf, patterns = sys.argv[1], sys.argv[2:]
    doc = {"rdkit": Chem.rdBase.rdkitVersion, "searches": {p: search(sdf, p) for p in patterns}, "rings": rings(sdf)}
    json.dump(doc, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()
