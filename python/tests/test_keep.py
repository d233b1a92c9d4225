"""What a structure keeps from its file: coordinates in the file's unit, every SD item, wedges, folded hydrogens."""
import pickle
from pathlib import Path

import qen

DATA = Path(__file__).resolve().parents[2] / "tests" / "data"


def atom_lines(path, n):
    """x, y, z of the first n atom lines of a molfile, as numbers."""
    lines = Path(path).read_text().splitlines()
    return [tuple(float(line[k:k + 10]) for k in (0, 10, 20)) for line in lines[4:4 + n]]


def test_atoms_stand_where_the_file_puts_them():
    mol = qen.read_molfile(DATA / "alanine-3d.mol")
    expected = atom_lines(DATA / "alanine-3d.mol", 13)
    assert [(a.x, a.y, a.z) for a in mol.atoms] == expected
    back = pickle.loads(pickle.dumps(mol))
    assert [(a.x, a.y, a.z) for a in back.atoms] == expected
    assert back.to_molblock() == mol.to_molblock()


def test_every_item_wedges_and_pickles():
    first, second = qen.read_sdf(DATA / "items-wedges.sdf")
    assert first.props == {"ID": "ALA-0001", "SOURCE": "vendor A\nbatch 7", "MELTP": 258, "score": -7.25,
                           "note": ">300 (dec.)"}
    assert [name for name, _ in first.items] == ["ID", "SOURCE", "MELTP", "score", "score", "note"]
    assert first.items[4] == ("score", "-6.5")
    assert second.props["CAS_RN"] == "3899-34-1" and second.cas == "3899-34-1"
    assert first.bond_stereo == [(2, 1, 6)]
    back = pickle.loads(pickle.dumps(first))
    assert back.items == first.items and back.bond_stereo == first.bond_stereo
    assert first.describe()["folded_hydrogens"] == 0


def test_hydrogens_folded_to_fit():
    (mol,) = qen.read_sdf(DATA / "tricosanone-70.sdf")
    assert mol.ok and len(mol) == 24 and mol.folded_hydrogens == 46
    assert str(mol.formula) in ("C23H46O", "C23 H46 O")


def test_shard_rows_and_files_are_named_in_the_whole_file(tmp_path):
    import qen.dask
    text = (DATA / "items-wedges.sdf").read_text() * 3
    for d in ("d1", "d2"):
        (tmp_path / d).mkdir()
        (tmp_path / d / "lib.sdf").write_text(text)
    out = tmp_path / "out"
    out.mkdir()
    written = [qen.dask.run_shard((str(tmp_path / d / "lib.sdf"), k, 2), jsonl_dir=str(out))
               for d in ("d1", "d2") for k in (1, 2)]
    assert len(set(written)) == 4 and len(list(out.iterdir())) == 4
    frames = [qen.dask.run_shard((str(tmp_path / "d1" / "lib.sdf"), k, 3)) for k in (1, 2, 3)]
    indices = [i for f in frames for i in f["index"]]
    assert len(indices) == 6 and len(set(indices)) == 6
