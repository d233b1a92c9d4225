"""Shared fixtures: the source tree, the qenchem binary the answers are compared with, and SD files."""
import json
import os
import pathlib
import shutil
import subprocess
import sys

import pytest

SOURCE = pathlib.Path(os.environ.get("QEN_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
EXAMPLES = SOURCE / "examples"
ODD_SDF = SOURCE / "tests" / "data" / "odd-records.sdf"


@pytest.fixture(scope="session")
def qenchem_exe():
    """The qenchem program the answers are compared with."""
    exe = os.environ.get("QEN_QENCHEM") or shutil.which("qenchem")
    if not exe:
        pytest.skip("qenchem is not built (QEN_QENCHEM unset)")
    return exe


@pytest.fixture(scope="session")
def qenchem(qenchem_exe):
    """Runs qenchem with arguments and returns its JSON output."""
    exe = qenchem_exe

    def run(*args):
        out = subprocess.run([exe, *map(str, args)], check=True, capture_output=True,
                             env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        return json.loads(out.stdout)
    return run


@pytest.fixture(scope="session")
def generated_sdf(tmp_path_factory):
    """A seeded SD file of 300 real-looking records (the benchmark's generator, made small)."""
    path = tmp_path_factory.mktemp("sd") / "generated.sdf"
    subprocess.run([sys.executable, str(SOURCE / "bench" / "gen_sdf.py"), str(path), "--records", "300",
                    "--seed", "7"], check=True)
    return path
