#!/usr/bin/python3
"""2-D layout against RDKit on the same structures: every record of RDKit's sample SD files (Debian's
rdkit-data) that both read, with all its atoms (hydrogens drawn in the file stay), laid out anew by
qen's Molecule.compute_2d_coords (CoordgenLibs) and by RDKit's rdDepictor.Compute2DCoords, first with
RDKit's own depictor (its default) and then with CoordGen preferred (the library qen uses).

Usage: PYTHONPATH=<build>/python bench_layout.py [SDF ...] [--repeat N]
       PYTHONPATH=<build>/python bench_layout.py --smiles FILE.smi [--limit N] [--repeat N]
         (the first N structures of a SMILES file, default 2000, read by each side from the same lines)

Only the layout calls are timed (reading is not); each side lays out every structure N times (default 3)
and the best pass counts, in processor time (the machine may be shared). Records of more than 63 atoms, which qen cannot hold, are left out of both sides.
Prints one line per side and the ratios.
"""
import argparse
import time

import qen
from rdkit import Chem, RDLogger
from rdkit.Chem import rdDepictor

SAMPLES = ["/usr/share/RDKit/Data/NCI/first_200.props.sdf", "/usr/share/RDKit/Projects/DbCLI/testData/pubchem.200.sdf",
           "/usr/share/RDKit/Projects/DbCLI/testData/bzr.sdf", "/usr/share/RDKit/Contrib/PBF/testData/egfr.sdf",
           "/usr/share/RDKit/Contrib/Fastcluster/testdata/cdk2.sdf"]


def pairs(paths):
    """(qen molecule, RDKit molecule) of every record both read, the same atoms on both sides."""
    for path in paths:
        rd = Chem.SDMolSupplier(path, removeHs=False)
        for mol, rmol in zip(qen.read(path), rd):
            if mol.ok and rmol is not None and len(mol) == rmol.GetNumAtoms() and len(mol) > 0:
                yield mol, rmol


def smiles_pairs(path, limit):
    """(qen molecule, RDKit molecule) of the first `limit` lines of a SMILES file that both read."""
    with open(path) as f:
        for text in f:
            if limit <= 0:
                return
            parts = text.split()
            if not parts:
                continue
            mol = qen.Molecule.from_smiles(parts[0], strict=False)
            rmol = Chem.MolFromSmiles(parts[0])
            if mol.ok and rmol is not None and len(mol) == rmol.GetNumAtoms():
                limit -= 1
                yield mol, rmol


def best_of(repeat, work):
    best = float("inf")
    for _ in range(repeat):
        start = time.process_time()
        work()
        best = min(best, time.process_time() - start)
    return best


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("sdf", nargs="*", default=SAMPLES)
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--smiles", help="a SMILES file instead of SD files")
    ap.add_argument("--limit", type=int, default=2000, help="with --smiles: how many structures")
    args = ap.parse_args()
    RDLogger.DisableLog("rdApp.*")
    data = list(smiles_pairs(args.smiles, args.limit) if args.smiles else pairs(args.sdf))
    mols = [m for m, _ in data]
    rmols = [r for _, r in data]
    atoms = sum(len(m) for m in mols)

    def qen_pass():
        for m in mols:
            m.compute_2d_coords()

    def rdkit_pass(coordgen):
        def run():
            rdDepictor.SetPreferCoordGen(coordgen)
            for r in rmols:
                rdDepictor.Compute2DCoords(r)
        return run

    tq = best_of(args.repeat, qen_pass)
    tr = best_of(args.repeat, rdkit_pass(False))
    tc = best_of(args.repeat, rdkit_pass(True))
    rdDepictor.SetPreferCoordGen(False)
    n = len(mols)
    source = f"the SMILES file {args.smiles}" if args.smiles else f"{len(args.sdf)} SD files"
    print(f"2-D layout of {n} structures ({atoms} atoms) from {source}, best of {args.repeat}")
    print(f"{'':28}{'seconds':>9}{'ms/structure':>14}")
    for name, t in [("qen compute_2d_coords", tq), ("RDKit Compute2DCoords", tr), ("RDKit Compute2DCoords+CoordGen", tc)]:
        print(f"{name:28}{t:9.2f}{1000 * t / n:14.2f}")
    print(f"qen takes {tq / tr:.1f} times the time of RDKit's own depictor and {tq / tc:.2f} times that of RDKit "
          f"driving the same library (RDKit {Chem.rdBase.rdkitVersion})")


if __name__ == "__main__":
    main()
