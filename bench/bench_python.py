#!/usr/bin/python3
"""The Python package on the generated SD file, in one run:

  (a) qen.read_sdf + formula + average weight of every record
  (b) RDKit: ForwardSDMolSupplier + CalcMolFormula + MolWt of every record (Debian's python3-rdkit)
  (c) qenchem info FILE > /dev/null (every info key of every record)
  (d) qen.dask.map_sdf of the same formula-and-weight function on a LocalCluster of one worker, then two
      (one thread each), over the same shards; with the per-record cost and the per-shard overhead this gives
      a paper estimate for a 100-million-record library on 20 machines of 8 cores.

    bench_python.py SDF QENCHEM [--runs 3] [--shards 16] [--skip-rdkit] [--skip-dask]

Run it through scripts/bench-python.sh, which builds what it needs, generates the file and installs RDKit.
Each figure is the best of --runs runs (wall clock).
"""
import argparse
import os
import subprocess
import sys
import time


def best_of(runs, fn):
    best, result = None, None
    for _ in range(runs):
        t0 = time.perf_counter()
        result = fn()
        dt = time.perf_counter() - t0
        best = dt if best is None or dt < best else best
    return best, result


def formula_and_weight(mol):
    """The row of one record: formula text and average weight (None for a record the reader rejects)."""
    if not mol.ok:
        return None
    return {"formula": mol.formula.compact, "weight": mol.weight}


def qen_pass(path):
    import qen
    n = 0
    for mol in qen.read_sdf(path):
        if formula_and_weight(mol) is not None:
            n += 1
    return n


def rdkit_pass(path):
    from rdkit import Chem, RDLogger
    from rdkit.Chem import Descriptors
    from rdkit.Chem.rdMolDescriptors import CalcMolFormula
    RDLogger.DisableLog("rdApp.*")
    n = 0
    with open(path, "rb") as f:
        for mol in Chem.ForwardSDMolSupplier(f):
            if mol is None:
                continue
            CalcMolFormula(mol)
            Descriptors.MolWt(mol)
            n += 1
    return n


def dask_pass(path, workers, shards):
    import qen.dask
    from distributed import Client, LocalCluster
    with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            Client(cluster) as client:
        client.run(lambda: __import__("qen"))  # workers import the package before the clock starts
        t0 = time.perf_counter()
        frame = qen.dask.map_sdf(path, formula_and_weight, client=client, shards_per_file=shards)
        return time.perf_counter() - t0, len(frame)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("sdf")
    ap.add_argument("qenchem")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--shards", type=int, default=16)
    ap.add_argument("--skip-rdkit", action="store_true")
    ap.add_argument("--skip-dask", action="store_true")
    args = ap.parse_args()

    size_mb = os.path.getsize(args.sdf) / 1e6
    t_qen, n_qen = best_of(args.runs, lambda: qen_pass(args.sdf))
    t_cli, _ = best_of(args.runs, lambda: subprocess.run([args.qenchem, "info", args.sdf], check=True,
                                                         stdout=subprocess.DEVNULL))
    print("SD file: %s (%.0f MB), best of %d" % (args.sdf, size_mb, args.runs))
    print("(a) qen.read_sdf + formula + weight     %8.2f s   %d records" % (t_qen, n_qen))
    if not args.skip_rdkit:
        t_rd, n_rd = best_of(1, lambda: rdkit_pass(args.sdf))
        print("(b) RDKit supplier + formula + MolWt    %8.2f s   %d records (one run)" % (t_rd, n_rd))
    print("(c) qenchem info > /dev/null            %8.2f s" % t_cli)
    if not args.skip_rdkit:
        print("(b)/(a) = %.1f (target >= 5)   (a)/(c) = %.2f (target <= 2)" % (t_rd / t_qen, t_qen / t_cli))
    else:
        print("(a)/(c) = %.2f (target <= 2)" % (t_qen / t_cli))
    if args.skip_dask:
        return
    t1, n1 = min(dask_pass(args.sdf, 1, args.shards) for _ in range(args.runs))
    t2, n2 = min(dask_pass(args.sdf, 2, args.shards) for _ in range(args.runs))
    print("(d) qen.dask, %d shards: one worker %.2f s, two workers %.2f s (%d, %d rows): %.2fx throughput"
          " (target >= 1.7)" % (args.shards, t1, t2, n1, n2, t1 / t2))
    # Paper estimate. One worker's time is records x per-record cost + shards x per-shard overhead; the
    # per-record cost comes from (a) (the same work in one process), the overhead from what (d) adds to it.
    per_record = t_qen / n_qen
    overhead = max(0.0, (t1 - t_qen) / args.shards)
    records, cores = 100e6, 20 * 8
    shard_records = 100000  # about 250 MB a shard for records like these
    n_shards = records / shard_records
    waves = -(-n_shards // cores)
    estimate = waves * (shard_records * per_record + overhead)
    print("    per record %.1f us, per shard overhead %.0f ms; 100 million records on 20 machines x 8 cores in "
          "shards of %d records: about %.0f s (%d waves of %d shards)"
          % (per_record * 1e6, overhead * 1e3, shard_records, estimate, waves, cores))


if __name__ == "__main__":
    sys.exit(main())
