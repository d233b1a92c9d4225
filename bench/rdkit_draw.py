#!/usr/bin/python3
"""The peer side of scripts/bench-draw.sh: RDKit draws the first N records of an SD file to PNG files.

Usage: rdkit_draw.py SDF OUT_FOLDER [N] [png|svg]

Each record is read with ForwardSDMolSupplier (sanitised, as RDKit needs for drawing) and drawn with a new
MolDraw2DCairo of 300 x 200 pixels into OUT_FOLDER/000001.png, ... (the record index, as qenchem names them);
with svg, a new MolDraw2DSVG into OUT_FOLDER/000001.svg, ...
A record RDKit cannot read, or cannot draw, is skipped and counted. Prints one JSON document: the RDKit
version, records seen, drawn, skipped, and the seconds from the first record to the last file written.
"""
import json
import os
import sys
import time

from rdkit import Chem, RDLogger
from rdkit.Chem.Draw import rdMolDraw2D


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    RDLogger.DisableLog("rdApp.*")
    sdf, out, limit = sys.argv[1], sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 1000
    svg = len(sys.argv) > 4 and sys.argv[4] == "svg"
    os.makedirs(out, exist_ok=True)
    seen = drawn = skipped = 0
    start = time.perf_counter()
    with open(sdf, "rb") as f:
        for index, mol in enumerate(Chem.ForwardSDMolSupplier(f), start=1):
            if index > limit:
                break
            seen = index
            if mol is None:
                skipped += 1
                continue
            try:
                d = rdMolDraw2D.MolDraw2DSVG(300, 200) if svg else rdMolDraw2D.MolDraw2DCairo(300, 200)
                d.DrawMolecule(mol)
                d.FinishDrawing()
                if svg:
                    with open(os.path.join(out, f"{index:06d}.svg"), "w") as f_out:
                        f_out.write(d.GetDrawingText())
                else:
                    d.WriteDrawingText(os.path.join(out, f"{index:06d}.png"))
                drawn += 1
            except Exception:  # a molecule the drawer refuses counts as skipped, like one the reader refuses
                skipped += 1
    seconds = time.perf_counter() - start
    json.dump({"rdkit": Chem.rdBase.rdkitVersion, "records": seen, "drawn": drawn, "skipped": skipped,
               "seconds": seconds}, sys.stdout)
    print()


if __name__ == "__main__":
    main()
