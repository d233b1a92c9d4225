"""QEN chemistry components for Python.

Read structure files (molfiles, SD, SMILES, CSV and the others, lazily, record by record), look at atoms and
bonds, and compute formulas, masses, rings, functional-group counts and substructure matches::

    import qen
    benzene = qen.read_molfile("benzene.mol")
    for mol in qen.read_sdf("library.sdf"):
        if mol.ok and mol.has_substructure(benzene):
            print(mol.index, mol.name, mol.formula, round(mol.weight, 2))

`qen.dask` maps such work over byte-range shards of SD, SMILES, CSV and TSV files on a Dask cluster.
"""
from __future__ import annotations

import os
from dataclasses import dataclass
from typing import Dict, List, NamedTuple, Optional, Tuple, Union

from ._qen import (  # noqa: F401  (re-exported)
    Formula,
    Molecule,
    Reader,
    atomic_number,
    check_cas,
    compress_name,
    decompress_name,
    edx_window,
    find_formulas,
    format_cas,
    read,
    read_molfile,
    read_sdf,
    read_smiles,
)
from . import _qen

__all__ = [
    "Atom", "Element", "Formula", "Molecule", "Reader", "SDReader", "atomic_number", "check_cas", "compress_name",
    "decompress_name", "edx_window", "element", "find_formulas", "format_cas", "parse_cas", "read", "read_molfile",
    "read_sdf", "read_smiles", "shard_range",
]

PathLike = Union[str, "os.PathLike[str]"]

#: The reader read_sdf gives, under the name it had when it read SD files only.
SDReader = Reader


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


def _molecule_from_state(state: tuple) -> Molecule:
    """A pickled molecule back (what Molecule.__reduce__ names)."""
    return _qen._molecule_from_state(state)


def _formula_from_entries(entries: List[Tuple[int, int, int]]) -> Formula:
    """A pickled formula back (what Formula.__reduce__ names)."""
    return _qen._formula_from_entries(entries)


def shard_range(size: int, k: int, n: int) -> Tuple[int, int]:
    """The byte range [first, last) of shard k (1..n) of n equal ranges over a file of `size` bytes."""
    return _qen._shard_range(size, k, n)
