"""The Dask helper on a LocalCluster of two worker processes: every record seen exactly once, the rows equal to
a single-process pass, filters and JSON lines per shard."""
import json
import os
import shutil

import dask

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


def test_substructure_filter_takes_aromatic(generated_sdf):
    pattern = qen.read_molfile(EXAMPLES / "pyridine.mol")
    aromatic = qen.dask.SubstructureFilter(pattern, aromatic=True)
    rows = qen.dask.run_shard((str(generated_sdf), 1, 1), aromatic).to_dict("records")
    want = [(m.offset, m.match(pattern, aromatic=True)) for m in qen.read_sdf(generated_sdf)
            if m.ok and m.has_substructure(pattern, aromatic=True)]
    assert [(r["offset"], r["atoms"]) for r in rows] == want and want


def test_a_dying_worker_is_reported_with_its_file_and_bytes(generated_sdf):
    # The worker process ends in the middle of shard 2 of 3. Without retries Dask gives up on the task at once,
    # and with one task at a time on the worker's one thread no other shard is blamed for the death.
    first, last = qen.shard_range(os.path.getsize(generated_sdf), 2, 3)

    def dies_in_the_second_shard(mol):
        if first <= mol.offset < last:
            os._exit(3)
        return {}

    settings = {"distributed.scheduler.allowed-failures": 0, "distributed.scheduler.worker-saturation": 1.0}
    with dask.config.set(settings), \
            LocalCluster(n_workers=1, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            Client(cluster) as c:
        with pytest.raises(qen.dask.ShardError, match="KilledWorker") as e:
            qen.dask.map_sdf(generated_sdf, dies_in_the_second_shard, client=c, shards_per_file=3)
    assert e.value.failed == [(str(generated_sdf), (2, 3), (first, last))]
    assert str(e.value).startswith("shard 2/3 of %s (bytes %d..%d) failed: KilledWorker" % (generated_sdf, first, last))


@pytest.fixture(scope="module")
def smiles_files(generated_sdf, tmp_path_factory):
    """The generated records as a SMILES file and a CSV table, each with two bad lines among them."""
    smiles = [m.to_smiles() for m in qen.read_sdf(generated_sdf) if m.ok]
    folder = tmp_path_factory.mktemp("smiles")
    smi, csv = folder / "lib.smi", folder / "lib.csv"
    lines = ["%s m%d" % (s, i) for i, s in enumerate(smiles)]
    lines[10:10] = ["C1CC broken"]
    lines[200:200] = ["[CH3] radical"]
    smi.write_text("\n".join(lines) + "\n")
    csv.write_text("id,SMILES\n" + "".join('m%d,"%s"\n' % (i, s) for i, s in enumerate(smiles)) + "x,C(\n")
    return [str(smi), str(csv)], len(smiles)


def test_smiles_and_csv_files_shard_like_sd_files(client, smiles_files):
    paths, count = smiles_files
    frame = qen.dask.map_sdf(paths, client=client, shards_per_file=5)
    rows = frame.to_dict("records")
    keys = [(r["file"], r["offset"]) for r in rows]
    assert len(keys) == len(set(keys)) == 2 * count + 3
    assert comparable(rows) == comparable(single_process(paths))
    assert sum(not r["ok"] for r in rows) == 3
    assert {r["name"] for r in rows if r["ok"]} == {"m%d" % i for i in range(count)}
    # Rows are those of the whole file read at once, each at the byte where its line starts.
    data = open(paths[0], "rb").read()
    smi_rows = [r for r in rows if r["file"] == paths[0]]
    assert [data[r["offset"]:].split(b" ")[1].split(b"\n")[0].decode() for r in smi_rows if r["ok"]] == \
        [m.name for m in qen.read_smiles(paths[0]) if m.ok]
