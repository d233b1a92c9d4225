"""Threads reading and searching at once give what one thread gives (the GIL is let go while they work)."""
from concurrent.futures import ThreadPoolExecutor

import qen
from conftest import EXAMPLES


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
