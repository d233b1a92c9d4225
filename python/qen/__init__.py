"""QEN chemistry components for Python.

Read structure files (SD files lazily, record by record), look at atoms and bonds, and compute formulas,
masses, rings, functional-group counts and substructure matches::

    import qen
    benzene = qen.read_molfile("benzene.mol")
    for mol in qen.read_sdf("library.sdf"):
        if mol.ok and mol.has_substructure(benzene):
            print(mol.index, mol.name, mol.formula, round(mol.weight, 2))

`qen.dask` maps such work over byte-range shards of SD files on a Dask cluster.
"""
from __future__ import annotations

import os
from dataclasses import dataclass
from typing import Dict, Iterator, List, NamedTuple, Optional, Tuple, Union

from ._qen import (  # noqa: F401  (re-exported)
    Formula,
    Molecule,
    SDReader,
    atomic_number,
    check_cas,
    compress_name,
    decompress_name,
    edx_window,
    find_formulas,
    format_cas,
    read_sdf,
)
from . import _qen

__all__ = [
    "Atom", "Element", "Formula", "Molecule", "SDReader", "atomic_number", "check_cas", "compress_name",
    "decompress_name", "edx_window", "element", "find_formulas", "format_cas", "parse_cas", "read", "read_molfile",
    "read_sdf", "read_smiles", "shard_range",
]

PathLike = Union[str, "os.PathLike[str]"]


class Atom(NamedTuple):
    """One atom of a structure, as a snapshot of the table."""

    index: int
    """1-based index of the atom in its structure."""
    Z: int
    """Atomic number."""
    mass_number: int
    """Mass number of the atom's isotope (the element's reference isotope unless marked)."""
    charge: int
    x: float
    """Coordinates in the unit of the file the structure came from (Angstrom for molfiles), as read."""
    y: float
    z: float
    neighbours: List[Tuple[int, int]]
    """(partner atom index, bond type) for each bond the atom lists; 1 single, 2 double, 3 triple, 4 aromatic."""
    hydrogens: int
    """Hydrogens on this atom, drawn or implicit."""

    @property
    def symbol(self) -> str:
        """Element symbol ("C", "Cl")."""
        return _qen._element(self.Z)["symbol"]


def _atoms(self: Molecule) -> List[Atom]:
    """The atoms in index order, as Atom snapshots."""
    return [Atom(*row) for row in self._atom_rows]


Molecule.atoms = property(_atoms)  # type: ignore[attr-defined]


@dataclass(frozen=True)
class Element:
    """Data of one element of the periodic table."""

    Z: int
    symbol: str
    name: str
    nominal_mass: int
    exact_mass: float
    average_weight: float
    vdw_radius: float
    column: int
    row: int
    outer_electrons: int
    short_config: str
    full_config: str
    edx: Optional[Dict[str, float]]
    """EDX line energies {"K", "L", "M"} in keV (0 where a line is missing), None outside Z 4..92."""


def element(symbol_or_z: Union[str, int]) -> Element:
    """The element with this symbol ("Fe", exact case) or atomic number (1..103); ValueError for none."""
    if isinstance(symbol_or_z, bool):
        raise TypeError("element() takes a symbol or an atomic number")
    if isinstance(symbol_or_z, int):
        z = symbol_or_z
        if not 1 <= z <= 103:
            raise ValueError("no element has atomic number %d (1..103)" % z)
    else:
        z = atomic_number(symbol_or_z)
        if z == 0:
            raise ValueError("no element has the symbol %r" % symbol_or_z)
    return Element(**_qen._element(z))


def parse_cas(text: str) -> int:
    """The CAS number of a text such as "7732-18-5" as an integer; ValueError for a wrong form or check digit."""
    ok, number = _qen._parse_cas(text)
    if not ok:
        raise ValueError("not a valid CAS number: %r" % text)
    return number


def shard_range(size: int, k: int, n: int) -> Tuple[int, int]:
    """The byte range [first, last) of shard k (1..n) of n equal ranges over a file of `size` bytes."""
    return _qen._shard_range(size, k, n)


_FORMATS = {".mol": "mol", ".ctab": "ctab", ".sdf": "sdf", ".sd": "sdf", ".contab": "contab", ".ctabg": "ctabg"}


def _guess_format(head: str) -> Optional[str]:
    lines = head.splitlines()
    for line in lines:
        if line.strip(" \t") == "$$$$" or (line.startswith(">") and "<" in line and ">" in line[line.find("<"):]):
            return "sdf"

    def counts(line: str) -> bool:
        fields = line[0:3], line[3:6]
        return len(line) >= 6 and all(f.strip().isdigit() for f in fields) and ("V2000" in line or "V3000" in line
                                                                                 or line.strip().replace(" ", "").isdigit())
    if len(lines) >= 4 and counts(lines[3]):
        return "mol"
    if lines and counts(lines[0]):
        return "ctab"
    if "/CONTAB " in head:
        return "contab"
    if "/CTABG " in head:
        return "ctabg"
    return None


def _read_bytes(path: PathLike) -> bytes:
    with open(path, "rb") as f:
        return f.read()


def read(path: PathLike, format: Optional[str] = None) -> Iterator[Molecule]:
    """The records of any structure file the library reads: molfile, CTab, SD, CONTAB or CTABG.

    The format is `format` ("mol", "ctab", "sdf", "contab", "ctabg"), else told by the extension, else by the
    content. SD files are read lazily (read_sdf); the others hold few structures and are read whole. A record
    the reader rejects comes back with ok False. OSError when the file cannot be read, ValueError when its
    format cannot be told.
    """
    fmt = format or _FORMATS.get(os.path.splitext(os.fspath(path))[1].lower())
    if fmt is None:
        with open(path, "rb") as f:
            fmt = _guess_format(f.read(65536).decode("latin-1"))
        if fmt is None:
            raise ValueError("cannot tell the format of %r; give format= (mol, ctab, sdf, contab, ctabg)" % path)
    if fmt == "sdf":
        return read_sdf(path)
    if fmt in ("mol", "ctab"):
        mol = _qen._read_molfile_text(_read_bytes(path), fmt == "ctab", False)
        return iter([mol])
    if fmt in ("contab", "ctabg"):
        return iter(_qen._read_cleartext(_read_bytes(path), fmt == "ctabg"))
    raise ValueError("unknown format %r (mol, ctab, sdf, contab, ctabg)" % fmt)


def read_molfile(path: PathLike, strict: bool = True) -> Molecule:
    """The structure of a V2000 molfile. ValueError with the reader's reason when the reader rejects it (with
    strict=False, the structure as read comes back with ok False instead); OSError when it cannot be read."""
    return _qen._read_molfile_text(_read_bytes(path), False, strict)


def read_smiles(path: PathLike, smiles_column: Optional[str] = None) -> Iterator[Molecule]:
    """The structures of a SMILES file, lazily, one a line.

    A .smi or .smiles file (or any other but .csv and .tsv) holds a SMILES a line, then optional blanks and a
    name. A .csv or .tsv file has a header row with a ``smiles`` column (any letter case, or the column named
    by `smiles_column`) and optionally a ``name`` or ``id`` column for the name. Blank lines are skipped. A line
    the reader rejects comes back as a structure with ok False and the reason, its line number in it, and the
    reading goes on. OSError when the file cannot be read, ValueError when a CSV header has no SMILES column.
    """
    import csv

    ext = os.path.splitext(os.fspath(path))[1].lower()
    with open(path, "r", encoding="utf-8", errors="replace", newline="") as f:
        index = 0
        if ext not in (".csv", ".tsv"):
            for number, line in enumerate(f, 1):
                if not line.strip():
                    continue
                index += 1
                yield _qen._smiles_record(line, None, index, number)
            return
        rows = csv.reader(f, delimiter="\t" if ext == ".tsv" else ",")
        header = next(rows, None)
        if header is None:
            return
        names = [h.strip().lower() for h in header]
        want = (smiles_column or "smiles").lower()
        if want not in names:
            raise ValueError("%s: the header row has no %r column" % (os.fspath(path), smiles_column or "smiles"))
        col = names.index(want)
        name_col = next((names.index(k) for k in ("name", "id") if k in names), None)
        for row in rows:
            if not any(cell.strip() for cell in row):
                continue
            index += 1
            number = rows.line_num
            smiles = row[col].strip() if col < len(row) else ""
            name = row[name_col].strip() if name_col is not None and name_col < len(row) else None
            yield _qen._smiles_record(smiles, name, index, number)
