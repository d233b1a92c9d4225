#!/usr/bin/python3
"""SMILES reading and writing, QEN against RDKit in one run, on one SMILES file (bench/gen_smiles.py makes it):

  (a) read with formula and weight: qen.read_smiles, str(mol.formula) and mol.weight for every line, against
      RDKit's MolFromSmiles, CalcMolFormula and MolWt (bench/rdkit_smiles.py read);
  (b) canonical SMILES of the whole file: `qenchem convert FILE --all -o OUT.smi` against RDKit's
      MolFromSmiles and MolToSmiles writing the same lines (bench/rdkit_smiles.py convert).

Every side runs as a process of its own, RUNS times in turn; for each the best processor time (user + sys of
the whole process, start-up and imports included) and the best wall-clock time count, and for the Python
sides also the reading loop alone. Ratios are RDKit's time over QEN's (above 1: QEN is faster).

Usage: PYTHONPATH=<build>/python bench_smiles.py FILE.smi QENCHEM [--runs 3] [--only a|b]
       bench_smiles.py --worker FILE.smi    (the QEN side of (a), as run by the above)
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PY = "/usr/bin/python3"  # Debian's python, where python3-rdkit lives


def worker(path):
    import qen
    lines = ok = 0
    cpu0, wall0 = time.process_time(), time.perf_counter()
    for mol in qen.read_smiles(path):
        lines += 1
        if not mol.ok:
            continue
        str(mol.formula)
        mol.weight
        ok += 1
    print(json.dumps({"lines": lines, "ok": ok, "cpu": time.process_time() - cpu0,
                      "wall": time.perf_counter() - wall0}))


def run(cmd):
    """(wall seconds, standard output) of one process, which must succeed (qenchem exits 1 when it skipped a line
    it could not read, after writing the others)."""
    t0 = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out, err = proc.communicate()
    wall = time.perf_counter() - t0
    if proc.returncode != 0 and not (proc.returncode == 1 and cmd[1:2] == ["convert"]):
        sys.exit("%s failed (%d): %s" % (" ".join(cmd), proc.returncode, err.decode(errors="replace")[-2000:]))
    return wall, out


def measure(cmd):
    """Wall-clock and processor (user + sys) seconds of the process, and the JSON line it printed last, if any."""
    before = os.times()
    wall, out = run(cmd)
    after = os.times()
    cpu = (after.children_user - before.children_user) + (after.children_system - before.children_system)
    text = out.decode(errors="replace").strip().splitlines()
    inner = json.loads(text[-1]) if text and text[-1].startswith("{") else None
    return {"wall": wall, "cpu": cpu, "inner": inner}


def best(results):
    b = {"wall": min(r["wall"] for r in results), "cpu": min(r["cpu"] for r in results), "inner": None}
    inners = [r["inner"] for r in results if r["inner"]]
    if inners:
        b["inner"] = {"cpu": min(i["cpu"] for i in inners), "wall": min(i["wall"] for i in inners),
                      "ok": inners[0]["ok"], "lines": inners[0]["lines"]}
    return b


def line(name, r):
    s = "  %-44s cpu %7.2f s   wall %7.2f s" % (name, r["cpu"], r["wall"])
    if r["inner"]:
        s += "   (loop: cpu %6.2f s, wall %6.2f s; %d of %d read)" % (
            r["inner"]["cpu"], r["inner"]["wall"], r["inner"]["ok"], r["inner"]["lines"])
    return s


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("smi")
    ap.add_argument("qenchem", nargs="?")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--only", choices=["a", "b"])
    ap.add_argument("--worker", action="store_true", help=argparse.SUPPRESS)
    args = ap.parse_args()
    if args.worker:
        return worker(args.smi)
    if not args.qenchem:
        ap.error("give the qenchem program")
    with open(args.smi) as f:
        n = sum(1 for _ in f)
    tmp = tempfile.mkdtemp(prefix="qen-bench-smiles-")
    qen_out, rd_out = os.path.join(tmp, "qen.smi"), os.path.join(tmp, "rdkit.smi")
    sides = {}
    if args.only in (None, "a"):
        sides["a"] = [("QEN qen.read_smiles + formula + weight", [PY, __file__, "--worker", args.smi]),
                      ("RDKit MolFromSmiles + CalcMolFormula + MolWt", [PY, os.path.join(HERE, "rdkit_smiles.py"), "read", args.smi])]
    if args.only in (None, "b"):
        sides["b"] = [("QEN qenchem convert --all -o OUT.smi", [args.qenchem, "convert", args.smi, "--all", "-o", qen_out]),
                      ("RDKit MolFromSmiles + MolToSmiles", [PY, os.path.join(HERE, "rdkit_smiles.py"), "convert", args.smi, rd_out])]
    results = {key: [[], []] for key in sides}
    for _ in range(args.runs):
        for key, pair in sides.items():
            for k, (_, cmd) in enumerate(pair):
                results[key][k].append(measure(cmd))
    print("SMILES file: %s (%d lines), best of %d runs, load %.2f" % (args.smi, n, args.runs, os.getloadavg()[0]))
    titles = {"a": "(a) reading with formula and weight (target: RDKit/QEN >= 5)",
              "b": "(b) canonical SMILES of the whole file (target: RDKit/QEN >= 3)"}
    for key, pair in sides.items():
        q, r = best(results[key][0]), best(results[key][1])
        print(titles[key])
        print(line(pair[0][0], q))
        print(line(pair[1][0], r))
        ratio = "  RDKit/QEN: cpu %.2f, wall %.2f" % (r["cpu"] / q["cpu"], r["wall"] / q["wall"])
        if q["inner"] and r["inner"]:
            ratio += "; loop cpu %.2f, loop wall %.2f" % (r["inner"]["cpu"] / q["inner"]["cpu"],
                                                           r["inner"]["wall"] / q["inner"]["wall"])
        print(ratio)
    if "b" in sides:
        with open(qen_out) as f:
            written = sum(1 for _ in f)
        print("  (QEN wrote %d lines)" % written)
    for p in (qen_out, rd_out):
        if os.path.exists(p):
            os.remove(p)
    os.rmdir(tmp)


if __name__ == "__main__":
    main()
