"""A short tour of the qen package: read an SD file lazily, filter by substructure, show a DataFrame."""
import pathlib
import sys

import pandas as pd

import qen

examples = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "examples")
benzene = qen.read_molfile(examples / "benzene.mol")
rows = []
for mol in qen.read_sdf(examples / "solvents.sdf"):
    rows.append({"name": mol.name, "formula": str(mol.formula), "weight": round(mol.weight, 3),
                 "rings": mol.ring_sizes, "benzene ring": mol.has_substructure(benzene, aromatic=True),
                 "cas": mol.cas, **mol.props})
pd.set_option("display.width", 120)
print(pd.DataFrame(rows).to_string(index=False))
caffeine = qen.Formula("C8 H10 N4 O2")
print("\ncaffeine", caffeine.text, "exact mass", round(caffeine.exact_mass, 5))
print("formulas of nominal mass 46 within C0-3 H0-8 O0-2:", [f.text for f in qen.find_formulas(46, bounds="C0-3 H0-8 O0-2")])
