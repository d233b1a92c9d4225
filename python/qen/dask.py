"""Work over structure files on a Dask cluster: each file is cut into byte-range shards, each shard is read on a
worker with qen.read(path, shard=(k, n)), a function of a record makes a row of each record, and the rows come
back as one pandas DataFrame in file order, or are written as JSON lines, one file per shard. SD files, and
SMILES, CSV and TSV files (one structure a line), are sharded alike.

    import qen.dask
    hits = qen.dask.map_sdf(["a.sdf", "b.smi"], qen.dask.SubstructureFilter(pattern))   # a LocalCluster
    rows = qen.dask.map_sdf("big.csv", scheduler="tcp://scheduler:8786")                 # a real cluster

A shard holds the records that start in its byte range (an SD record starts at the file's start or after a
"$$$$" line, a SMILES record at the start of its line), so the shards of a file hold every record exactly once
and each worker reads only its own bytes. On a real cluster every worker needs the qen package and the same path
to the files (a shared file system). Scheduling, retries and data transfer are Dask's: nothing here runs a queue
or a worker pool of its own.
"""
from __future__ import annotations

import hashlib
import json
import math
import os
from typing import Any, Callable, Dict, Iterable, List, Optional, Sequence, Tuple, Union

import qen

Row = Dict[str, Any]
RecordFunction = Callable[[qen.Molecule], Optional[Row]]

#: Default shard size: a few seconds of work per shard, small enough to spread a file over many workers.
SHARD_BYTES = 32 << 20


def describe(mol: qen.Molecule) -> Row:
    """Every key `qenchem info` gives for a record (formula, weight, rings, groups, props, ...)."""
    return mol.describe()


class SubstructureFilter:
    """Rows of the records that contain `pattern` (a qen.Molecule): file, offset, name, and the matched atoms in
    pattern order (entry i is where pattern atom i + 1 lands, as qen.Molecule.match gives it). bonds=True also
    compares bond types; aromatic=True lets aromatic bonds match whatever Kekule form either structure holds
    (see qen.Molecule.has_substructure). The pattern's aromaticity is perceived once for the pattern a worker
    holds (the molecule keeps it), not per record."""

    def __init__(self, pattern: qen.Molecule, bonds: bool = False, aromatic: bool = False) -> None:
        self.pattern = pattern
        self.bonds = bonds
        self.aromatic = aromatic

    def __call__(self, mol: qen.Molecule) -> Optional[Row]:
        if not mol.ok:
            return None
        atoms = mol.match(self.pattern, bonds=self.bonds, aromatic=self.aromatic)
        if atoms is None:
            return None
        return {"name": mol.name, "atoms": atoms}


class MassFilter:
    """Rows of the records whose average weight (or exact mass, with exact=True) lies in [low, high], with their
    formula ("" for a structure no formula record can hold)."""

    def __init__(self, low: float, high: float, exact: bool = False) -> None:
        self.low, self.high, self.exact = low, high, exact

    def __call__(self, mol: qen.Molecule) -> Optional[Row]:
        if not mol.ok:
            return None
        mass = mol.exact_mass if self.exact else mol.weight
        if not self.low <= mass <= self.high:
            return None
        try:
            formula = mol.formula.compact
        except ValueError:  # more than 20 entries or 255 atoms of a kind
            formula = ""
        return {"name": mol.name, "formula": formula, "mass": mass}


class FormulaFilter:
    """Rows of the records whose formula equals `formula` (text such as "C8 H10 N4 O2")."""

    def __init__(self, formula: str) -> None:
        self.formula = qen.Formula(formula)

    def __call__(self, mol: qen.Molecule) -> Optional[Row]:
        if not mol.ok:
            return None
        try:
            if mol.formula != self.formula:
                return None
        except ValueError:  # a structure no formula can hold
            return None
        return {"name": mol.name, "formula": self.formula.compact}


Shard = Tuple[str, int, int]


class ShardError(RuntimeError):
    """Shards whose work failed: their worker died (KilledWorker) or the function raised. Names each shard's file
    and the byte range [first, last) it covers; the first shard's error is the __cause__. When a worker dies,
    Dask fails every shard the worker held, so more than one shard can be named for one death."""

    def __init__(self, failed: List[Tuple[str, int, int, BaseException]]) -> None:
        self.failed = []
        parts = []
        for path, k, n, cause in failed:
            first, last = qen.shard_range(os.path.getsize(path), k, n)
            self.failed.append((path, (k, n), (first, last)))
            parts.append("shard %d/%d of %s (bytes %d..%d) failed: %s: %s"
                         % (k, n, path, first, last, type(cause).__name__, cause))
        super().__init__("; ".join(parts))


def shards(paths: Union[str, os.PathLike, Iterable[Union[str, os.PathLike]]], shards_per_file: Optional[int] = None,
           shard_bytes: int = SHARD_BYTES) -> List[Shard]:
    """(path, k, n) for every shard of every file: `shards_per_file` each, or as many as make shards of about
    `shard_bytes`."""
    if isinstance(paths, (str, os.PathLike)):
        paths = [paths]
    out: List[Shard] = []
    for p in paths:
        path = os.fspath(p)
        n = shards_per_file or max(1, math.ceil(os.path.getsize(path) / shard_bytes))
        out += [(path, k, n) for k in range(1, n + 1)]
    return out


def run_shard(shard: Shard, func: RecordFunction = describe, jsonl_dir: Optional[str] = None) -> Any:
    """The rows of one shard as a pandas DataFrame (built where the shard is read: one columnar object travels
    back instead of a dict per record), or, with jsonl_dir, the path of the JSON lines file written for it.
    Each row gets the keys "file" and "offset" (the record's byte position, which names it in its file); an
    "index" key, which would count within the shard, is the offset too, so it is unique in the whole file."""
    path, k, n = shard
    rows: List[Row] = []
    for mol in qen.read(path, shard=(k, n)):
        row = func(mol)
        if row is None:
            continue
        row = dict(row)
        row["file"] = path
        row["offset"] = mol.offset
        if "index" in row:
            # The shard-local index repeats from shard to shard; the byte offset names the record in its file.
            row["index"] = mol.offset
        rows.append(row)
    if jsonl_dir is None:
        import pandas
        return pandas.DataFrame(rows)
    # Named by the file's whole path (its base name and a digest of the absolute path), so that d1/lib.sdf
    # and d2/lib.sdf never write the same file.
    digest = hashlib.sha1(os.path.abspath(path).encode("utf-8", "surrogateescape")).hexdigest()[:12]
    out = os.path.join(jsonl_dir, "%s.%s.%05d-of-%05d.jsonl" % (os.path.basename(path), digest, k, n))
    with open(out, "w", encoding="utf-8") as f:
        for row in rows:
            f.write(json.dumps(row, ensure_ascii=False) + "\n")
    return out


def map_sdf(paths: Union[str, os.PathLike, Sequence[Union[str, os.PathLike]]], func: RecordFunction = describe, *,
            client: Any = None, scheduler: Optional[str] = None, n_workers: Optional[int] = None,
            shards_per_file: Optional[int] = None, shard_bytes: int = SHARD_BYTES,
            jsonl_dir: Optional[str] = None) -> Any:
    """Maps `func` over every record of the structure files on a Dask cluster: SD files, and SMILES, CSV and TSV
    files (format by extension, else by content, as qen.read tells it).

    func: a function of a qen.Molecule returning a dict (one row) or None (no row); `describe` by default.
    It travels to the workers by pickling (functions, lambdas, the filters here, qen molecules in them).
    The cluster: `client` (a distributed.Client) if given; else a Client of the scheduler at `scheduler`
    ("tcp://host:8786"); else a LocalCluster of `n_workers` processes (one thread each), closed afterwards.
    Returns a pandas DataFrame of all rows in file order, with "file" and "offset" columns; or, with
    `jsonl_dir`, writes one JSON lines file per shard there and returns their paths. A shard that fails (its
    worker dies, or func raises) raises ShardError naming the file and byte range.
    """
    import pandas
    from distributed import Client, LocalCluster

    work = shards(paths, shards_per_file, shard_bytes)
    owned: List[Any] = []
    if client is None:
        if scheduler is not None:
            client = Client(scheduler)
        else:
            cluster = LocalCluster(n_workers=n_workers, threads_per_worker=1, processes=True,
                                   dashboard_address=None)
            owned.append(cluster)
            client = Client(cluster)
        owned.insert(0, client)
    try:
        if jsonl_dir is not None:
            os.makedirs(jsonl_dir, exist_ok=True)
        futures = client.map(run_shard, work, [func] * len(work), [jsonl_dir] * len(work), pure=False)
        try:
            results = client.gather(futures)
        except Exception:
            # Name the shard: a worker that dies takes its traceback with it, and Dask's KilledWorker names
            # only a task key.
            failed = [(path, k, n, future.exception()) for future, (path, k, n) in zip(futures, work)
                      if future.status == "error"]
            if not failed:
                raise
            raise ShardError(failed) from failed[0][3]
    finally:
        for o in owned:
            o.close()
    if jsonl_dir is not None:
        return results
    return pandas.concat(results, ignore_index=True) if results else pandas.DataFrame()


#: map_sdf by a name that says it reads every sharded format.
map_files = map_sdf
