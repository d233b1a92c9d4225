"""Threads: a thread pool reading and searching gives what one thread gives (the GIL is let go while they work);
one reader shared by threads hands each record out once, whole, and closes safely under them; drawing, formula
work from many threads at once. These run on plain threads (Python is not built under
a sanitizer here), so a race shows as a wrong or repeated record, a crash or an exception."""
import threading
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

    def reporting(work):
        def run():
            try:
                work()
            except Exception as e:  # noqa: BLE001 (the test reports it)
                errors.append(e)
        return run

    drawers = [threading.Thread(target=reporting(draw)) for _ in range(2)]
    other = threading.Thread(target=reporting(formulas))
    other.start()
    for t in drawers:
        t.start()
    for t in drawers:
        t.join()
    drawn.set()
    other.join()
    assert errors == []
