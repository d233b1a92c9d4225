"""SMILES in and out of the Python package, and what other toolkits make of the strings we write."""
import os
import pathlib

import pytest

import qen

STRUCTURES = [
    "CC(=O)Oc1ccccc1C(=O)O", "CN1C=NC2=C1C(=O)N(C(=O)N2C)C", "CC(C)Cc1ccc(cc1)C(C)C(=O)O",
    "CN1CCC[C@H]1c1cccnc1", "Clc1ccc2c(c1)C(=NCC(=O)N2C)c1ccccc1", "CC1(C)SC2C(NC(=O)Cc3ccccc3)C(=O)N2C1C(=O)O",
    "c1ccc2c(c1)ccc1ccccc12", "c1cc2ccc3cccc4ccc(c1)c2c34", "c1ccc2cccc2cc1", "c1ccc2[nH]c3ccccc3c2c1",
    "Nc1ncnc2[nH]cnc12", "O=c1[nH]c(=O)c2[nH]cnc2[nH]1", "[O-][N+](=O)c1ccccc1", "[Na+].[Na+].[O-]S([O-])(=O)=O",
    "C12C3C4C1C5C2C3C45", "[13CH3]C(=O)[18OH]", "c1ccsc1-c1ccco1", "c1cc[n+](cc1)[O-]", "B(O)(O)c1ccccc1",
    "[NH4+]", "[BH4-]", "[CH3+]", "O=c1cccc[nH]1", "Cn1cnc2c1c(=O)n(C)c(=O)n2C", "C1=CC=CC=CC=C1",
]


def test_from_smiles_reads_formula_name_and_charge():
    mol = qen.Molecule.from_smiles("[NH4+].[O-]C(=O)C ammonium acetate")
    assert mol.ok and mol.name == "ammonium acetate"
    assert str(mol.formula) == qen.Molecule.from_smiles("CC(=O)[O-].[NH4+]").formula.__str__()
    assert qen.Molecule.from_smiles("[H][H]").hydrogens == 2


def test_from_smiles_refuses_with_reason_and_position():
    with pytest.raises(ValueError, match="unclosed ring 1 at 2"):
        qen.Molecule.from_smiles("C1CC")
    mol = qen.Molecule.from_smiles("[CH3]", strict=False)
    assert not mol.ok and "radical" in mol.error and len(mol) == 0


@pytest.mark.parametrize("smiles", STRUCTURES)
def test_to_smiles_canonical_and_plain_read_back(smiles):
    mol = qen.Molecule.from_smiles(smiles)
    canonical = mol.to_smiles()
    assert qen.Molecule.from_smiles(canonical).to_smiles() == canonical
    assert qen.Molecule.from_smiles(mol.to_smiles(canonical=False)).to_smiles() == canonical


def test_read_smiles_files(tmp_path):
    smi = tmp_path / "few.smi"
    smi.write_text("CCO ethanol\n\nC1CC broken\nc1ccccc1\tbenzene\n")
    got = list(qen.read_smiles(smi))
    assert [m.index for m in got] == [1, 2, 3]
    assert [m.ok for m in got] == [True, False, True]
    assert got[1].error == "line 3: unclosed ring 1 at 2" and got[1].line == 3
    assert [m.name for m in got] == ["ethanol", "", "benzene"]

    csv = tmp_path / "catalogue.csv"
    csv.write_text('ID,Price,SMILES\nA-1,10,CCO\nA-2,"1,5",c1ccncc1\nA-3,3,C(\n')
    got = list(qen.read_smiles(csv))
    # A bad line is a record with its line number and no structure (nor name), as qenchem info has it.
    assert [(m.name, m.ok) for m in got] == [("A-1", True), ("A-2", True), ("", False)]
    assert got[2].error.startswith("line 4: ")
    assert str(got[1].formula) == str(qen.Molecule.from_smiles("n1ccccc1").formula)

    bad = tmp_path / "nosmiles.tsv"
    bad.write_text("name\tstructure\nx\tCCO\n")
    with pytest.raises(ValueError, match="no 'smiles' column"):
        list(qen.read_smiles(bad))


# Peers: RDKit and Open Babel must read our canonical string as the molecule they read from the input.

def _rdkit_same(smiles_list):
    Chem = pytest.importorskip("rdkit.Chem")
    from rdkit import RDLogger
    RDLogger.DisableLog("rdApp.*")

    def ref(m):
        m = Chem.Mol(m)
        Chem.RemoveStereochemistry(m)
        return Chem.MolToSmiles(m)

    bad = []
    for s in smiles_list:
        ours = qen.Molecule.from_smiles(s, strict=False)
        theirs = Chem.MolFromSmiles(s)
        if not ours.ok or theirs is None:
            continue
        back = Chem.MolFromSmiles(ours.to_smiles())
        if back is None or ref(back) != ref(theirs):
            bad.append((s, ours.to_smiles()))
    return bad


def _openbabel_same(smiles_list):
    pybel = pytest.importorskip("openbabel.pybel")
    from openbabel import openbabel as ob
    ob.obErrorLog.SetOutputLevel(0)

    def can(s):
        m = pybel.readstring("smi", s)
        m.OBMol.DeleteHydrogens()
        return m.write("can", opt={"i": None}).split()[0]  # without stereo, which a table does not hold

    bad = []
    for s in smiles_list:
        ours = qen.Molecule.from_smiles(s, strict=False)
        if ours.ok and can(ours.to_smiles()) != can(s):
            bad.append((s, ours.to_smiles()))
    return bad


def test_rdkit_reads_our_canonical_smiles_as_the_same_molecule():
    assert _rdkit_same(STRUCTURES) == []


def test_openbabel_reads_our_canonical_smiles_as_the_same_molecule():
    assert _openbabel_same(STRUCTURES) == []


# RDKit's 5,000 NCI structures, when RDKit's data are installed; a few seconds, so only on request.
NCI = pathlib.Path("/usr/share/RDKit/Data/NCI/first_5K.smi")


@pytest.mark.skipif(not (NCI.exists() and os.environ.get("QEN_PEER_FULL")), reason="set QEN_PEER_FULL=1")
def test_peers_on_nci_structures():
    smiles = [line.split()[0] for line in NCI.read_text().splitlines() if line.strip()]
    assert _rdkit_same(smiles) == []
    assert _openbabel_same(smiles) == []
