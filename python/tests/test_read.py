"""Reading structure files: the same answers as `qenchem info`, bad records, file objects, errors, lifetime."""
import gc
import io
import math

import pytest

import qen
from conftest import EXAMPLES, ODD_SDF

INFO_KEYS = ["index", "ok", "error", "name", "cas", "atoms", "bonds", "charge", "formula", "formula_entries",
             "hydrogens", "weight", "exact_mass", "rings", "ring_sizes", "rings_in_molecule", "aromatic_rings", "groups",
             "props", "coords"]


def as_info(described):
    """A describe() dict in the JSON form of qenchem info (tuples become lists)."""
    d = {k: described[k] for k in INFO_KEYS}
    d["formula_entries"] = [list(e) for e in d["formula_entries"]]
    if "formula_error" in described:
        d["formula_error"] = described["formula_error"]
    return d


def info_records(qenchem, path):
    return [{k: r[k] for k in INFO_KEYS + (["formula_error"] if "formula_error" in r else [])}
            for r in qenchem("info", path, "--json")["records"]]


@pytest.mark.parametrize("path", sorted(EXAMPLES.glob("*.mol")) + [EXAMPLES / "solvents.sdf", ODD_SDF],
                         ids=lambda p: p.name)
def test_records_equal_qenchem_info(qenchem, path):
    expected = info_records(qenchem, path)
    got = [as_info(m.describe()) for m in qen.read(path)]
    assert got == expected


def test_generated_file_equals_qenchem_info(qenchem, generated_sdf):
    expected = info_records(qenchem, generated_sdf)
    got = [as_info(m.describe()) for m in qen.read_sdf(generated_sdf)]
    assert len(got) == 300
    assert got == expected


def test_bad_records_come_back_and_reading_goes_on():
    records = list(qen.read_sdf(ODD_SDF))
    bad = [(m.index, m.error) for m in records if not m.ok]
    assert [i for i, _ in bad] == [3, 5, 7, 8]
    assert bad[0][1] == "line 50: more than 63 atoms (atom count 70)"
    assert "not a number" in bad[3][1]
    assert all(m.error is None for m in records if m.ok)
    assert records[-1].name == "utf8 é€ name"
    # A query bond is read as single: the structure is there, the record still says why it is not ok.
    assert len(records[4]) > 0 and "query bond" in records[4].error


def test_structure_access():
    ethanol = qen.read_molfile(EXAMPLES / "ethanol.mol")
    assert len(ethanol) == 3
    assert [(a.symbol, a.Z, a.mass_number) for a in ethanol.atoms] == [("C", 6, 12), ("C", 6, 12), ("O", 8, 16)]
    assert sorted(ethanol.atoms[1].neighbours) == [(1, 1), (3, 1)]
    assert ethanol.bonds == [(1, 2, 1), (2, 3, 1)]
    assert [a.hydrogens for a in ethanol.atoms] == [3, 2, 1]
    assert ethanol.implicit_hydrogens == 6
    acetate = qen.read_molfile(EXAMPLES / "acetate.mol")
    assert acetate.charge == -1 and sorted(a.charge for a in acetate.atoms)[0] == -1
    solvents = list(qen.read_sdf(EXAMPLES / "solvents.sdf"))
    assert solvents[0].props == {"CAS_RN": "64-17-5", "MELTP": -114.1, "BOILP": 78.37, "DENSI": 0.789}
    assert solvents[4].props["MELTP"] == "235-238" and solvents[4].items[1] == ("MELTP", "235-238")
    assert solvents[0].cas == "64-17-5"
    caffeine = solvents[4]
    assert caffeine.rings == [[2, 3, 4, 5, 6], [7, 9, 11, 13, 5, 6]] and caffeine.ring_sizes == [5, 6]
    bonded = {(a, b) for a, b, _ in caffeine.bonds}
    for ring in caffeine.rings:  # each ring in ring order: neighbours in the list are bonded, last to first too
        assert all((min(a, b), max(a, b)) in bonded for a, b in zip(ring, ring[1:] + ring[:1])), ring
    # Bond groups count stored bond types: benzene is drawn in a Kekule form, pyridine with aromatic bonds.
    benzene, pyridine = solvents[2], solvents[3]
    assert (benzene.groups["NAroBnd"], benzene.groups["NDblBnd"], benzene.groups["NSglBnd"]) == (0, 3, 3)
    assert (pyridine.groups["NAroBnd"], pyridine.groups["NDblBnd"]) == (6, 0)


def test_records_know_where_they_stand():
    data = (EXAMPLES / "solvents.sdf").read_bytes()
    for mol in qen.read_sdf(EXAMPLES / "solvents.sdf"):
        assert data[mol.offset:mol.offset + len(mol.source)] == mol.source
        assert data.count(b"\n", 0, mol.offset) + 1 == mol.line


@pytest.mark.parametrize("mode", ["rb", "r"])
def test_file_objects_read_like_paths(mode):
    by_path = [m.describe() for m in qen.read_sdf(ODD_SDF)]
    with open(ODD_SDF, mode, **({} if mode == "rb" else {"encoding": "latin-1"})) as f:
        by_file = [m.describe() for m in qen.read_sdf(f)]
    if mode == "r":  # a text file hands over characters: the Latin-1 name arrives as UTF-8, longer
        for d in by_path + by_file:
            del d["name"], d["offset"]
    assert by_file == by_path
    assert [m.name for m in qen.read_sdf(io.BytesIO(b""))] == []


def test_molecule_outlives_its_reader():
    reader = qen.read_sdf(EXAMPLES / "solvents.sdf")
    first = next(reader)
    reader.close()
    del reader
    gc.collect()
    assert first.formula.compact == "C2H6O" and first.name == "ethanol"
    with pytest.raises(StopIteration):
        r = qen.read_sdf(EXAMPLES / "solvents.sdf")
        r.close()
        next(r)


def test_file_errors_are_os_errors(tmp_path):
    with pytest.raises(FileNotFoundError):
        qen.read_sdf(tmp_path / "missing.sdf")
    with pytest.raises(FileNotFoundError):
        qen.read_molfile(tmp_path / "missing.mol")
    with pytest.raises(IsADirectoryError):
        list(qen.read_sdf(tmp_path))


def test_bad_input_is_a_value_error():
    with pytest.raises(ValueError, match="atom count 0"):
        qen.Molecule.from_molblock("x\n\n\n  0  0  0  0  0  0  0  0  0  0999 V2000\nM  END\n")
    with pytest.raises(ValueError, match="line 5"):
        qen.Molecule.from_molblock("x\n\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n    x.0000 0 0 C  0  0\nM  END\n")
    with pytest.raises(ValueError):
        qen.read_sdf(EXAMPLES / "solvents.sdf", shard=(3, 2))
    with pytest.raises(TypeError):
        qen.read_sdf(io.BytesIO(b""), shard=(1, 2))
    lenient = qen.Molecule.from_molblock(
        "q\n\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n"
        "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    1.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "  1  2  5  0\nM  END\n", strict=False)
    assert not lenient.ok and "query bond" in lenient.error and len(lenient) == 2


# What each text form does not carry: a molfile no CAS number (8), a CTab block neither name (2) nor CAS;
# bonds may come back listed in another order at their atoms (4096, 8192), so they are compared as sets.
@pytest.mark.parametrize("writer,reader,not_kept", [("to_molblock", "from_molblock", 8), ("to_ctab", "from_ctab", 10)])
def test_written_text_reads_back(writer, reader, not_kept):
    for mol in qen.read_sdf(EXAMPLES / "solvents.sdf"):
        back = getattr(qen.Molecule, reader)(getattr(mol, writer)())
        assert back.compare(mol) & ~(not_kept | 4096 | 8192) == 0
        assert sorted(back.bonds) == sorted(mol.bonds)
        assert back.formula == mol.formula and back.charge == mol.charge


def test_every_format_reads(tmp_path):
    caffeine = qen.read_molfile(EXAMPLES / "caffeine.mol")
    (tmp_path / "c.contab").write_text(caffeine.to_contab() + caffeine.to_contab())
    (tmp_path / "c.ctab").write_text(caffeine.to_ctab())
    (tmp_path / "noext").write_text(caffeine.to_molblock())
    for name, count in [("c.contab", 2), ("c.ctab", 1), ("noext", 1)]:
        mols = list(qen.read(tmp_path / name))
        assert len(mols) == count and all(m.formula.compact == "C8H10N4O2" for m in mols), name
    (tmp_path / "junk").write_text("hello\n")
    with pytest.raises(ValueError, match="cannot tell"):
        qen.read(tmp_path / "junk")


# Methanol with its four hydrogens drawn (atoms 3..6), so that removing them changes the table.
METHANOL_WITH_H = """methanol
  qen

  6  5  0  0  0  0  0  0  0  0999 V2000
    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    1.4000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0
   -0.5000    0.9000    0.0000 H   0  0  0  0  0  0  0  0  0  0  0  0
   -0.5000   -0.9000    0.0000 H   0  0  0  0  0  0  0  0  0  0  0  0
   -0.9000    0.0000    0.0000 H   0  0  0  0  0  0  0  0  0  0  0  0
    1.9000    0.8000    0.0000 H   0  0  0  0  0  0  0  0  0  0  0  0
  1  2  1  0
  1  3  1  0
  1  4  1  0
  1  5  1  0
  2  6  1  0
M  END
"""


def test_copies_are_independent():
    mol = qen.Molecule.from_molblock(METHANOL_WITH_H)
    other = mol.copy()
    other.remove_hydrogens()
    other.name = "changed"
    assert (mol.name, len(mol), mol.bonds[-1]) == ("methanol", 6, (2, 6, 1))
    assert (other.name, len(other), other.bonds) == ("changed", 2, [(1, 2, 1)])
    # The drawn hydrogens come back as implicit ones: the formula and weight stay those of methanol.
    assert other.formula == mol.formula == qen.Formula("C H4 O")
    assert math.isclose(mol.weight, other.weight)


def test_binary_file_is_refused_and_a_nul_byte_is_one_bad_record(tmp_path):
    binary = tmp_path / "image.sdf"
    binary.write_bytes(bytes(range(256)) * 64)
    with pytest.raises(ValueError, match="binary data"):
        qen.read_sdf(binary)
    text = (EXAMPLES / "solvents.sdf").read_bytes()
    cut = text.index(b"$$$$") + 5  # the first record's end
    damaged = tmp_path / "damaged.sdf"
    damaged.write_bytes(text[:cut] + text[cut:cut + 20].replace(b" ", b"\0", 1) + text[cut + 20:])
    records = list(qen.read_sdf(damaged))
    assert [m.ok for m in records] == [True, False, True, True, True, True]
    assert "line" in records[1].error
