#!/usr/bin/python3
"""Writes the SMILES file of the SMILES benchmarks: one SMILES and a name a line, from real and generated SD data.

First every record of the project's examples and of RDKit's sample files (Debian's rdkit-data: NCI, PubChem,
BZR, EGFR, CDK2 SD files and the 5,000 NCI SMILES), each once; then records of an SD file made by gen_sdf.py
until the file holds --count lines. RDKit writes the SMILES (its canonical form, aromatic where it perceives
aromaticity, with stereo marks where the record has them), so neither side reads its own dialect. Structures
of more than 63 heavy atoms, which a QEN table cannot hold, and records RDKit cannot read or write are left out.

Usage: gen_smiles.py OUT.smi --sdf GENERATED.sdf [--count 100000]
Prints how many lines came from where on stderr.
"""
import argparse
import glob
import os
import sys

from rdkit import Chem, RDLogger

HERE = os.path.dirname(os.path.abspath(__file__))
REAL_SD = sorted(glob.glob(os.path.join(HERE, "..", "examples", "*.sdf")) +
                 glob.glob(os.path.join(HERE, "..", "examples", "*.mol"))) + [
    "/usr/share/RDKit/Data/NCI/first_200.props.sdf", "/usr/share/RDKit/Projects/DbCLI/testData/pubchem.200.sdf",
    "/usr/share/RDKit/Projects/DbCLI/testData/bzr.sdf", "/usr/share/RDKit/Contrib/PBF/testData/egfr.sdf",
    "/usr/share/RDKit/Contrib/Fastcluster/testdata/cdk2.sdf"]
REAL_SMILES = "/usr/share/RDKit/Data/NCI/first_5K.smi"
MAX_ATOMS = 63


def line_of(mol, name):
    if mol is None or mol.GetNumAtoms() == 0 or mol.GetNumAtoms() > MAX_ATOMS:
        return None
    try:
        smiles = Chem.MolToSmiles(mol)
    except RuntimeError:  # RDKit 2022.09 trips on a few double-bond stereo layouts
        return None
    return "%s %s\n" % (smiles, name.replace("\n", " ").strip() or "-") if smiles else None


def records(path):
    for k, mol in enumerate(Chem.SDMolSupplier(path), 1):
        name = mol.GetProp("_Name") if mol is not None and mol.HasProp("_Name") else ""
        yield mol, name or "%s-%d" % (os.path.basename(path), k)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("out")
    ap.add_argument("--sdf", required=True, help="generated SD file (bench/gen_sdf.py) that fills the rest")
    ap.add_argument("--count", type=int, default=100000)
    args = ap.parse_args()
    RDLogger.DisableLog("rdApp.*")
    written = {}
    n = 0
    with open(args.out, "w", newline="\n") as out:
        def put(source, mol, name):
            nonlocal n
            if n >= args.count:
                return False
            line = line_of(mol, name)
            if line:
                out.write(line)
                n += 1
                written[source] = written.get(source, 0) + 1
            return True

        for path in REAL_SD:
            if os.path.exists(path):
                for mol, name in records(path):
                    put(os.path.basename(path), mol, name)
        if os.path.exists(REAL_SMILES):
            with open(REAL_SMILES) as f:
                for text in f:
                    parts = text.split()
                    if parts:
                        put("first_5K.smi", Chem.MolFromSmiles(parts[0]), "NCI-" + (parts[1] if len(parts) > 1 else ""))
        for mol, name in records(args.sdf):
            if not put("generated", mol, name):
                break
    for source, count in written.items():
        print("%8d  %s" % (count, source), file=sys.stderr)
    print("%8d  lines in %s" % (n, args.out), file=sys.stderr)
    if n < args.count:
        sys.exit("only %d lines: give a larger generated SD file" % n)


if __name__ == "__main__":
    main()
