"""The Dask helper on a LocalCluster of two worker processes: every record seen exactly once, the rows equal to
a single-process pass, filters and JSON lines per shard."""
import json
import shutil

import pytest
from distributed import Client, LocalCluster

import qen
import qen.dask
from conftest import EXAMPLES, ODD_SDF


@pytest.fixture(scope="module")
def client():
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            Client(cluster) as c:
        yield c


def single_process(paths, func=qen.dask.describe):
    return [row for p in paths for row in qen.dask.run_shard((str(p), 1, 1), func).to_dict("records")]


def comparable(rows):
    # "index" counts within a shard, and a bad record's line number counts from its shard's records; a key
    # that only some rows have (formula_error) stands as NaN in the other rows of a DataFrame.
    return [{k: v for k, v in r.items() if k not in ("index", "error") and v == v} for r in rows]


def test_two_workers_see_every_record_once(client, generated_sdf, tmp_path):
    odd = tmp_path / "odd.sdf"
    shutil.copy(ODD_SDF, odd)
    paths = [str(generated_sdf), str(odd)]
    assert len(client.scheduler_info()["workers"]) == 2
    frame = qen.dask.map_sdf(paths, client=client, shards_per_file=7)
    rows = frame.to_dict("records")
    keys = [(r["file"], r["offset"]) for r in rows]
    assert len(keys) == len(set(keys)) == 310
    want = single_process(paths)
    assert comparable(rows) == comparable(want)
    assert [r["ok"] for r in rows] == [r["ok"] for r in want]


def test_filters_and_json_lines(client, generated_sdf, tmp_path):
    benzene = qen.read_molfile(EXAMPLES / "benzene.mol")
    hit = qen.dask.SubstructureFilter(benzene)
    written = qen.dask.map_sdf(generated_sdf, hit, client=client, shards_per_file=3, jsonl_dir=str(tmp_path))
    assert len(written) == 3
    rows = [json.loads(line) for path in written for line in open(path, encoding="utf-8")]
    assert rows == single_process([generated_sdf], hit) and rows
    light = qen.dask.map_sdf(generated_sdf, qen.dask.MassFilter(0, 350), client=client, shards_per_file=2)
    assert list(light["offset"]) == [r["offset"] for r in single_process([generated_sdf], qen.dask.MassFilter(0, 350))]
    assert (light["mass"] <= 350).all()
