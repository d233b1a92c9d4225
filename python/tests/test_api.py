"""The package documents itself: every public name has a docstring, the type stubs declare what the compiled
module offers, molecules survive pickling (they travel to Dask workers that way)."""
import ast
import pathlib
import pickle

import pytest

import qen
import qen._qen as core
from conftest import EXAMPLES, ODD_SDF

STUB = pathlib.Path(qen.__file__).with_name("_qen.pyi")


def public(cls):
    return {n for n in vars(cls) if not n.startswith("_")}


def test_every_public_name_is_documented():
    for name in qen.__all__:
        obj = getattr(qen, name)
        assert obj.__doc__ and obj.__doc__.strip(), name
        if isinstance(obj, type):
            for member in public(obj):
                assert getattr(obj, member).__doc__, "%s.%s" % (name, member)


def test_stubs_declare_the_compiled_api():
    tree = ast.parse(STUB.read_text())
    declared = {}
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            declared[node.name] = {n.name for n in node.body if isinstance(n, ast.FunctionDef)} | {
                n.target.id for n in node.body if isinstance(n, ast.AnnAssign)}
        elif isinstance(node, ast.FunctionDef):
            declared[node.name] = set()
    for name in dir(core):
        obj = getattr(core, name)
        if name.startswith("__") or not callable(obj):
            continue
        assert name in declared, name
        if isinstance(obj, type):
            assert public(obj) <= declared[name], (name, public(obj) - declared[name])
    assert (STUB.parent / "py.typed").exists()


def test_pickled_molecules_are_the_same():
    for mol in list(qen.read_sdf(EXAMPLES / "solvents.sdf")) + list(qen.read_sdf(ODD_SDF)):
        back = pickle.loads(pickle.dumps(mol))
        assert back.compare(mol) == 0
        assert back.describe() == mol.describe()
        assert (back.source, back.line, back.error) == (mol.source, mol.line, mol.error)


# Hydrogens a SMILES states where the valence rule would give others, and charged atoms around them.
STATED_HYDROGENS = ["[NH4+]", "[H][H]", "[BH4-]", "[CH3+]", "[H+]", "[OH-]", "[NH4+].[Cl-]", "C[CH2+]",
                    "[NH3+]CC(=O)[O-]"]


@pytest.mark.parametrize("protocol", range(pickle.HIGHEST_PROTOCOL + 1))
def test_pickles_keep_stated_hydrogens_and_layout_at_every_protocol(protocol):
    for smiles in STATED_HYDROGENS:
        mol = qen.Molecule.from_smiles(smiles)
        back = pickle.loads(pickle.dumps(mol, protocol))
        assert (back.formula, back.hydrogens, back.to_smiles(), back.weight) == \
            (mol.formula, mol.hydrogens, mol.to_smiles(), mol.weight), smiles
    # A laid-out 2-butene has no geometry of its own: its InChI has no E/Z layer, after pickling too.
    butene = qen.Molecule.from_smiles("CC=CC")
    butene.compute_2d_coords()
    back = pickle.loads(pickle.dumps(butene, protocol))
    assert back.coords_laid_out and back.inchi() == butene.inchi() == "InChI=1S/C4H8/c1-3-4-2/h3-4H,1-2H3"
    assert back.atoms == butene.atoms
    formula = qen.Formula("C2 D6 O")
    assert pickle.loads(pickle.dumps(formula, protocol)) == formula
