"""Threads: a thread pool reading and searching gives what one thread gives (the GIL is let go while they work);
one reader shared by threads hands each record out once, whole, and closes safely under them; drawing, formula
work and changes of one molecule from many threads at once. In the debug build they run on plain threads, where
a race shows as a wrong or repeated record, a crash or an exception; the tsan preset runs them again with the
module built under ThreadSanitizer (tsan.sh), where any unguarded access is reported."""
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import pytest

import qen
from conftest import EXAMPLES

DRAWING = hasattr(qen.Molecule, "to_png")


def test_thread_pool_reads_and_searches_in_parallel(generated_sdf):
    pattern = qen.Molecule.from_molblock((EXAMPLES / "benzene.mol").read_text())
    chain = qen.Molecule.from_molblock((EXAMPLES / "ethanol.mol").read_text())

    def shard(k, n=4):
        return [(m.offset, m.formula.compact, m.has_substructure(pattern), m.match(chain))
                for m in qen.read_sdf(generated_sdf, shard=(k, n))]

    single = [row for k in range(1, 5) for row in shard(k)]
    with ThreadPoolExecutor(4) as pool:
        parallel = [row for part in pool.map(shard, range(1, 5)) for row in part]
    assert parallel == single
    assert len(single) == 300 and any(hit for _, _, hit, _ in single)


def reporting(errors, work):
    """work, run on a thread: an exception it raises goes into errors, for the test to report."""
    def run():
        try:
            work()
        except Exception as e:  # noqa: BLE001 (the test reports it)
            errors.append(e)
    return run


def drain(reader, out):
    """Appends (offset, source) of every record the reader hands this thread until it ends."""
    for mol in reader:
        out.append((mol.offset, mol.source))


@pytest.mark.parametrize("source", ["path", "file object"])
def test_threads_sharing_one_reader_get_each_record_once(generated_sdf, source):
    data = generated_sdf.read_bytes()
    whole = [m.offset for m in qen.read_sdf(generated_sdf)]
    with open(generated_sdf, "rb") as f:
        reader = qen.read_sdf(generated_sdf if source == "path" else f)
        parts = [[] for _ in range(4)]
        threads = [threading.Thread(target=drain, args=(reader, part)) for part in parts]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    got = [row for part in parts for row in part]
    assert sorted(offset for offset, _ in got) == whole
    assert all(data[offset:offset + len(text)] == text for offset, text in got)  # whole records, no stray bytes


def test_closing_while_threads_read(generated_sdf):
    """close() and a with block's end wait for a record being read; the readers then stop cleanly."""
    data = generated_sdf.read_bytes()
    for _ in range(20):
        parts = [[] for _ in range(3)]
        with qen.read_sdf(generated_sdf) as reader:
            next(reader)
            threads = [threading.Thread(target=drain, args=(reader, part)) for part in parts]
            for t in threads:
                t.start()
            reader.close()  # while the threads read; __exit__ closes a second time
        for t in threads:
            t.join()
        got = [row for part in parts for row in part]
        assert len({offset for offset, _ in got}) == len(got)
        assert all(data[offset:offset + len(text)] == text for offset, text in got)
        with pytest.raises(StopIteration):
            next(reader)


class FailingFile:
    """A binary file that raises OSError at its n-th read."""

    def __init__(self, data, failing_read):
        self.data, self.at, self.reads, self.failing_read = data, 0, 0, failing_read

    def read(self, n):
        self.reads += 1
        if self.reads == self.failing_read:
            raise OSError("disk went away")
        chunk = self.data[self.at:self.at + n]
        self.at += len(chunk)
        return chunk


def test_read_error_closes_the_reader(generated_sdf):
    reader = qen.read_sdf(FailingFile(generated_sdf.read_bytes(), 3))
    seen = []
    with pytest.raises(OSError, match="disk went away"):
        for mol in reader:
            seen.append(mol.offset)
    assert seen  # records before the failing read came through
    with pytest.raises(StopIteration):  # closed: nothing of a half-read buffer is handed out afterwards
        next(reader)


def test_threads_draw_and_compute_at_once():
    """Two threads draw and search every molecule three times over while another parses formulas and searches
    formulas by mass (each formula search builds its bitmaps through the Qt back end), until the drawing is done."""
    mols = list(qen.read_sdf(EXAMPLES / "solvents.sdf"))
    pattern = qen.read_molfile(EXAMPLES / "benzene.mol")
    drawn = threading.Event()
    errors = []

    def draw():
        for _ in range(3):
            for m in mols:
                if DRAWING:
                    assert m.to_png(120, 90)[:4] == b"\x89PNG" and "<svg" in m.to_svg(120, 90)
                m.has_substructure(pattern, aromatic=True)

    def formulas():
        while not drawn.is_set():
            assert qen.Formula("C8 H10 N4 O2").compact == "C8H10N4O2"
            assert qen.find_formulas(46.04, 0.01, "C0-3 H0-8 O0-2", exact=True, limit=3)

    drawers = [threading.Thread(target=reporting(errors, draw)) for _ in range(2)]
    other = threading.Thread(target=reporting(errors, formulas))
    other.start()
    for t in drawers:
        t.start()
    for t in drawers:
        t.join()
    drawn.set()
    other.join()
    assert errors == []


def test_stress_shared_molecules_reader_drawing_and_formulas(generated_sdf):
    """Everything at once, on shared objects: threads iterate one reader while another closes it under them;
    threads search, describe, pickle, copy and draw one molecule (highlighting a shared pattern) while another
    thread keeps changing that molecule (name, 2-D layout, rotation) and the pattern (whose perceived
    aromaticity must then be perceived anew); a thread parses and searches formulas."""
    import pickle

    shared = qen.Molecule.from_smiles("Cn1cnc2c1c(=O)n(C)c(=O)n2C caffeine")
    pattern = qen.Molecule.from_smiles("Cn1cncc1")  # N-methylimidazole
    formula, smiles, mapping = shared.formula, shared.to_smiles(), shared.match(pattern, aromatic=True)
    assert mapping is not None and len(mapping) == 6
    rounds = 30
    data = generated_sdf.read_bytes()
    reader = qen.read_sdf(generated_sdf)
    got = [[] for _ in range(3)]
    changed = threading.Event()
    errors = []

    def change():
        for i in range(rounds):
            shared.name = "caffeine %d" % i
            shared.compute_2d_coords()
            shared.rotate_principal_axes()
            pattern.name = "methylimidazole %d" % i
        changed.set()

    def use():
        while not changed.is_set():
            assert shared.formula == formula and shared.to_smiles() == smiles
            assert shared.describe()["formula"] == "C8H10N4O2"
            assert shared.match(pattern, aromatic=True) == mapping  # a layout moves atoms, not bonds
            assert shared.matches(pattern, aromatic=True) == [mapping]
            assert pickle.loads(pickle.dumps(shared)).formula == formula
            assert len(shared.copy().atoms) == 14 and len(shared.bonds) == 15 and shared.rings

    def draw():
        while not changed.is_set():
            if DRAWING:
                assert shared.to_png(120, 90, highlight=pattern)[:4] == b"\x89PNG"
                assert "<svg" in shared.to_svg(120, 90)
            else:
                shared.extents

    def formulas():
        while not changed.is_set():
            assert qen.Formula("C8H10N4O2").compact == "C8H10N4O2"
            assert qen.find_formulas(46.04, 0.01, "C0-3 H0-8 O0-2", exact=True, limit=3)

    def close_soon():
        for _ in range(20000):  # until the readers have 50 records (or have given up)
            if sum(map(len, got)) >= 50 or errors:
                break
            time.sleep(0.001)
        reader.close()

    threads = [threading.Thread(target=reporting(errors, f)) for f in (change, use, use, draw, draw, formulas, close_soon)]
    threads += [threading.Thread(target=reporting(errors, lambda part=part: drain(reader, part))) for part in got]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert errors == []
    records = [row for part in got for row in part]
    assert 50 <= len(records) < 300 and len({offset for offset, _ in records}) == len(records)
    assert all(data[offset:offset + len(text)] == text for offset, text in records)
    assert shared.name == "caffeine %d" % (rounds - 1) and shared.coords_laid_out
