"""InChI and InChIKey of structures read from files (keys as Open Babel gives them through the same library),
and 2-D layout of a structure on request."""
import math

import pytest

import qen
from conftest import EXAMPLES


@pytest.mark.parametrize("name, key, warning", [
    ("caffeine.mol", "RYYVLZVUVIJVGH-UHFFFAOYSA-N", ""),
    ("chloroform-d.mol", "HEDRZPFGACZZDS-MICDWDOJSA-N", ""),
    ("acetate.mol", "QTBSBXVTEAMEQO-UHFFFAOYSA-M", "Proton(s) added/removed"),
])
def test_inchikey_of_example_files(name, key, warning):
    mol = qen.read_molfile(EXAMPLES / name)
    assert mol.inchikey() == key
    assert mol.inchi().startswith("InChI=1S/")
    assert (warning in mol.inchi_warnings()) if warning else mol.inchi_warnings() == ""


def test_no_inchi_is_a_value_error():
    with pytest.raises(ValueError, match="no atoms"):
        qen.Molecule().inchikey()


def test_compute_2d_coords_lays_out_on_request():
    mol = qen.read_molfile(EXAMPLES / "caffeine.mol")
    assert mol.compute_2d_coords(force=False) is False  # the file's drawing stays
    before = [(a.x, a.y) for a in mol.atoms]
    assert mol.compute_2d_coords() is True
    atoms = mol.atoms
    assert [(a.x, a.y) for a in atoms] != before
    lengths = [math.dist((a.x, a.y), (atoms[p - 1].x, atoms[p - 1].y))
               for i, a in enumerate(atoms, start=1) for p, _ in a.neighbours if p > i]
    mean = sum(lengths) / len(lengths)
    assert all(abs(length - mean) < 0.05 * mean for length in lengths)
    assert mol.inchikey() == "RYYVLZVUVIJVGH-UHFFFAOYSA-N"
