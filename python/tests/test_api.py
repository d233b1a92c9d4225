"""The package documents itself: every public name has a docstring, the type stubs declare what the compiled
module offers, molecules survive pickling (they travel to Dask workers that way)."""
import ast
import pathlib
import pickle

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
