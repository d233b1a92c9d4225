"""Formulas, formula search, element data, CAS numbers, names and substructure search: the same answers as
qenchem, and ValueError for input that cannot be read."""
import pytest

import qen
from conftest import EXAMPLES


@pytest.mark.parametrize("text", ["C6 H12 O6", "Ca(O H)2", "Mg3 (P O4)2", "13C C5 H12", "C2 D6 O", "C H Cl3"])
def test_formula_equals_qenchem(qenchem, text):
    want = qenchem("formula", text, "--json")
    f = qen.Formula(text)
    assert [list(e) for e in f.entries] == want["entries"]
    assert (f.text, f.text_isotopes) == (want["text"], want["text_isotopes"])
    assert (f.nominal_mass, f.exact_mass, f.average_weight) == (
        want["nominal_mass"], want["exact_mass"], want["average_weight"])


def test_formula_errors_and_lenient_parse():
    with pytest.raises(ValueError, match="position 4 .*no element has this symbol"):
        qen.Formula("C2 Xq")
    with pytest.raises(ValueError, match="above 255"):
        qen.Formula("C300")
    partial = qen.Formula("C2 H6 Xx", strict=False)
    assert partial.compact == "C2H6"
    assert qen.Formula("C2 H6 O") == qen.Formula("C2H6O".replace("H", " H").replace("O", " O"))
    assert qen.Formula("C2 H6 O").compare(qen.Formula("C2 H6")) == 1
    assert str(qen.Formula("13C C5 H12")) == "[13C]C5H12"
    # Symbols in their case as chemists write them, any case where that does not read to the end.
    for text, compact in [("CH4", "CH4"), ("CO2", "CO2"), ("CDCl3", "CDCl3"), ("c6h12o6", "C6H12O6"), ("NaCl", "NaCl")]:
        assert qen.Formula(text).compact == compact, text


@pytest.mark.parametrize("text", ["C2 H6 O", "C H4", "13C C5 H12", "C D Cl3", "C2 H4 O [18O]", "D2 O", "13C 18O2",
                                  "Na Cl", "U"])
def test_formula_repr_evaluates_back(text):
    assert qen.Formula(str(qen.Formula(text))) == qen.Formula(text)  # the compact text reads back too
    f = qen.Formula(text)
    back = eval(repr(f), {"Formula": qen.Formula})
    assert back == f and [tuple(e) for e in back.entries] == [tuple(e) for e in f.entries]


@pytest.mark.parametrize("other", [None, "H2 O", "H2O", 18, 18.0, ("H2 O",), object()], ids=repr)
def test_formula_is_unequal_to_other_types(other):
    water = qen.Formula("H2 O")
    assert (water == other) is False and (other == water) is False
    assert (water != other) is True


def test_formulas_hash_by_their_entries():
    table = {qen.Formula("H2 O"): "water", qen.Formula("C2 H6 O"): "ethanol"}
    assert table[qen.Formula("H2O".replace("O", " O"))] == "water"
    assert len({qen.Formula("C H4"), qen.Formula("C1 H4"), qen.Formula("H4 C")}) == 2  # entries keep their order


def test_find_formulas_equals_qenchem(qenchem):
    bounds = "C0-10 H0-22 N0-4 O0-6"
    want = qenchem("find-formula", "--bounds", bounds, "--mass", "180.0634", "--exact", "--tol", "0.005",
                   "--plausible", "--json")["matches"]
    got = qen.find_formulas(180.0634, 0.005, bounds, exact=True, plausible=True)
    assert [f.text for f in got] == want
    assert len(qen.find_formulas(180, bounds=bounds, limit=2)) == 2
    for bad in ["C0-10 Xx3", "C5-2", "C0-300", ""]:
        with pytest.raises(ValueError):
            qen.find_formulas(180, bounds=bad)


@pytest.mark.parametrize("mass,tolerance,reason", [(float("nan"), 0.05, "mass must be a finite number, not nan"),
                                                   (float("inf"), 0.05, "mass must be a finite number, not inf"),
                                                   (180.0, float("nan"), "tolerance must be a finite number"),
                                                   (180.0, -0.1, "tolerance must be a finite number, 0 or more")])
def test_find_formulas_needs_finite_numbers(mass, tolerance, reason):
    with pytest.raises(ValueError, match=reason):
        qen.find_formulas(mass, tolerance)


@pytest.mark.parametrize("arg", ["Fe", "43", "U"])
def test_element_equals_qenchem(qenchem, arg):
    want = qenchem("element", arg, "--json")
    got = qen.element(int(arg) if arg.isdigit() else arg)
    assert {k: getattr(got, k) for k in want} == want


def test_element_errors():
    for bad in ["fe", "Xx", 0, 104]:
        with pytest.raises(ValueError):
            qen.element(bad)


def test_cas_and_names():
    assert qen.check_cas(7732185) and not qen.check_cas(7732186)
    assert qen.format_cas(7732185) == "7732-18-5"
    assert qen.parse_cas(" 7732-18-5 ") == 7732185
    for bad in ["7732-18-6", "77a2-18-5", "99999999999-18-5"]:
        with pytest.raises(ValueError):
            qen.parse_cas(bad)
    assert qen.decompress_name(qen.compress_name("Methylbenzoate")) == "methylbenzoate"
    mol = qen.Molecule()
    mol.cas = "64-17-5"
    assert mol.cas == "64-17-5"
    with pytest.raises(ValueError):
        mol.cas = "64-17-6"


@pytest.mark.parametrize("value,error,reason", [
    (2 ** 40, ValueError, "1099511627776 is out of range"),  # no longer cut to its low 32 bits
    (-64175, ValueError, "out of range"),
    (64176, ValueError, "not a valid CAS number"),
    ("64-17-6", ValueError, "not a valid CAS number"),
    ("99999999999-18-5", ValueError, "not a valid CAS number"),
])
def test_cas_numbers_a_structure_cannot_hold(value, error, reason):
    mol = qen.Molecule()
    mol.cas = "64-17-5"
    with pytest.raises(error, match=reason):
        mol.cas = value
    assert mol.cas == "64-17-5"


@pytest.mark.parametrize("pattern_name,options", [("ethanol.mol", []), ("benzene.mol", ["--bonds"]),
                                                  ("benzene.mol", ["--aromatic"]), ("acetic-acid.mol", ["--bonds"])])
def test_substructure_equals_qenchem_search(qenchem, pattern_name, options):
    pattern_path = EXAMPLES / pattern_name
    found = qenchem("search", pattern_path, EXAMPLES / "solvents.sdf", "--json", *options)["matches"]
    want = {m["index"]: m["atoms"] for m in found}
    pattern = qen.read_molfile(pattern_path)
    kw = {"bonds": "--bonds" in options, "aromatic": "--aromatic" in options}
    got = {}
    for m in qen.read_sdf(EXAMPLES / "solvents.sdf"):
        mapping = m.match(pattern, **kw)
        assert (mapping is not None) == m.has_substructure(pattern, **kw)
        if mapping is None:
            continue
        got[m.index] = sorted(mapping)  # qenchem lists the atoms a match covers, in ascending order
        # In pattern order: every bond of the pattern lands on a bond of the structure.
        bonded = {(a, b) for a, b, _ in m.bonds} | {(b, a) for a, b, _ in m.bonds}
        assert len(mapping) == len(pattern)
        assert all((mapping[a - 1], mapping[b - 1]) in bonded for a, b, _ in pattern.bonds)
    assert got == want
    benzene = qen.read_molfile(EXAMPLES / "benzene.mol")
    pyridine = qen.read_molfile(EXAMPLES / "pyridine.mol")
    assert benzene.match(pyridine) is None and benzene.aromatic_rings == 1 and len(benzene.aromatic_bonds) == 6


@pytest.mark.parametrize("smiles,pattern,kw,first,count", [
    ("OCC", "CCO", {}, [3, 2, 1], 1),                       # pattern order, not the structure's ascending order
    ("CCO", "CCO", {}, [1, 2, 3], 1),
    ("c1ccccc1", "c1ccccc1", {}, None, 1),                   # one match per atom set
    ("c1ccccc1", "c1ccccc1", {"unique": False}, None, 12),   # every embedding: 6 rotations x 2 directions
    ("OCCO", "CO", {}, [2, 1], 2),
    ("OCCO", "CO", {"max_matches": 1}, [2, 1], 1),
    ("CCC", "CO", {}, None, 0),
])
def test_match_in_pattern_order_and_every_match(smiles, pattern, kw, first, count):
    mol, pat = qen.Molecule.from_smiles(smiles), qen.Molecule.from_smiles(pattern)
    found = mol.matches(pat, **kw)
    assert len(found) == count and len({tuple(f) for f in found}) == count
    bonded = {(a, b) for a, b, _ in mol.bonds} | {(b, a) for a, b, _ in mol.bonds}
    for f in found:  # each an embedding: pattern bonds land on bonds
        assert len(set(f)) == len(pat) and all((f[a - 1], f[b - 1]) in bonded for a, b, _ in pat.bonds)
    if first is not None:
        assert mol.match(pat) == first and found[0] == first
    assert (mol.match(pat) is None) == (count == 0)


def test_pattern_aromaticity_follows_the_pattern():
    """The pattern's aromatic bonds are perceived once and kept, but not past a change of the pattern."""
    toluene = qen.Molecule.from_smiles("Cc1ccccc1")
    pattern = qen.Molecule.from_smiles("[H]c1ccccc1")  # the ring is atoms 2..7 while the hydrogen is drawn
    assert toluene.match(pattern, aromatic=True) is None  # toluene's ring carbon has no drawn hydrogen
    pattern.remove_hydrogens()  # the ring becomes atoms 1..6
    assert sorted(toluene.match(pattern, aromatic=True)) == [2, 3, 4, 5, 6, 7]


def test_geometry_and_fragments():
    benzene = qen.read_molfile(EXAMPLES / "benzene.mol")
    cx, cy, cz = benzene.center
    atom, dist = benzene.closest_atom(cx, cy, cz)
    assert 1 <= atom <= 6 and dist > 0
    # Fragment codes as qenchem's groups count them: one atom, its partners and the bonds between.
    assert benzene.fragment_code(1) == (13539, 2, "C2C1C")
    acetic = qen.read_molfile(EXAMPLES / "acetic-acid.mol")
    assert [acetic.fragment_code(i)[2] for i in (1, 2, 3)] == ["C1C", "C2O1O1C", "O2C"]
    with pytest.raises(IndexError):
        benzene.fragment_code(7)
    assert qen.Molecule().closest_atom(0, 0) is None
