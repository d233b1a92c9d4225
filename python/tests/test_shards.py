"""Byte-range shards of SD, SMILES and CSV files: every record in exactly one shard, in file order, the same
records as the whole file, wherever the ranges are cut."""
import pytest

import qen
from conftest import ODD_SDF


def rows(path, shard=None):
    return [(m.offset, m.ok, m.name, m.formula.compact if m.ok else None) for m in qen.read_sdf(path, shard=shard)]


@pytest.mark.parametrize("n", [1, 2, 3, 7, 50])
def test_shards_hold_every_record_once(generated_sdf, n):
    whole = rows(generated_sdf)
    assert [r for k in range(1, n + 1) for r in rows(generated_sdf, (k, n))] == whole


def test_shard_indices_count_within_the_shard(generated_sdf):
    second = list(qen.read_sdf(generated_sdf, shard=(2, 3)))
    assert [m.index for m in second] == list(range(1, len(second) + 1))
    assert all(m.line is None for m in second)  # lines before the shard are never counted


def write_two_records(tmp_path, eol):
    text = (ODD_SDF.read_bytes().split(b"$$$$")[0] + b"$$$$\n") * 2
    path = tmp_path / "two.sdf"
    path.write_bytes(text.replace(b"\n", eol))
    return path


@pytest.mark.parametrize("eol", [b"\n", b"\r\n", b"\r"], ids=["lf", "crlf", "cr"])
def test_one_byte_shards(tmp_path, eol):
    """N = file size: every byte starts a shard, so each boundary rule is met at every byte of the file."""
    path = write_two_records(tmp_path, eol)
    size = path.stat().st_size
    whole = rows(path)
    assert len(whole) == 2
    sharded = [(k, r) for k in range(1, size + 1) for r in rows(path, (k, size))]
    assert [r for _, r in sharded] == whole
    assert [k - 1 for k, _ in sharded] == [offset for offset, *_ in whole]  # each in the shard of its first byte


@pytest.mark.parametrize("name,text", [
    ("few.smi", "CCO ethanol\n\nC1CC broken\nc1ccccc1\tbenzene\nC(=O)O formic acid\n"),
    ("few.csv", 'ID,Price,SMILES\nA-1,10,CCO\nA-2,"1,5",c1ccncc1\nA-3,3,C(\n\nA-4,1,O\n'),
])
def test_smiles_file_shards_hold_every_line_once(tmp_path, name, text):
    path = tmp_path / name
    path.write_text(text)

    def lines(shard=None):
        return [(m.line, m.ok, m.name, m.error) for m in qen.read_smiles(path, shard=shard)]

    whole = lines()
    size = path.stat().st_size
    for n in (1, 2, 3, size):
        parts = [list(qen.read_smiles(path, shard=(k, n))) for k in range(1, n + 1)]
        assert [(m.line, m.ok, m.name, m.error) for part in parts for m in part] == whole
        # offset: the byte where the record's line starts, inside its shard's range
        for k, part in enumerate(parts, 1):
            first, last = qen.shard_range(size, k, n)
            assert all(first <= m.offset < last for m in part)
    assert qen.read(path, shard=(1, 2)).format == name.split(".")[1].replace("smi", "smiles")
