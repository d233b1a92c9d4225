"""Pictures of structures: PNG and SVG in the modern and the classic style, highlights, the notebook hooks,
escaped names, drawing from threads."""
import importlib.util
import os
import struct
import subprocess
from concurrent.futures import ThreadPoolExecutor

import pytest

import qen
from conftest import EXAMPLES, SOURCE

# The PNG decoder of the command-line tests (tests/cli/png_check.py), one for every test that looks at pixels.
_spec = importlib.util.spec_from_file_location("png_check", SOURCE / "tests" / "cli" / "png_check.py")
png_check = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(png_check)

pytestmark = pytest.mark.skipif(not hasattr(qen.Molecule, "to_png"), reason="built without the Qt backend")


def png_size(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    return struct.unpack(">II", data[16:24])


def test_png_and_svg():
    caffeine = qen.read_molfile(EXAMPLES / "caffeine.mol")
    assert png_size(caffeine.to_png()) == (300, 200)
    assert png_size(caffeine.to_png(120, 90, mode="numbers")) == (120, 90)
    # The stored table has y downwards on screen only when asked; the two pictures are mirror images.
    assert caffeine.to_png(y_down=True) != caffeine.to_png()
    svg = caffeine.to_svg(400, 300)
    assert svg.startswith("<?xml") and 'width="400' in svg and "<text" in svg
    assert png_size(qen.Molecule().to_png()) == (300, 200)  # "no structure" placeholder


N_BLUE, O_RED = (32, 64, 216), (224, 16, 16)  # the modern style's nitrogen and oxygen label colours


# The notebook shows what `qenchem draw` writes for the same structure (a file, or a SMILES laid out first), and
# the picture shows the molecule: its N and O labels in their colours, the drawing spread over the picture.
@pytest.mark.parametrize("source", ["caffeine.mol", "Cn1cnc2c1c(=O)n(C)c(=O)n2C"])
def test_notebook_pictures_are_what_qenchem_draws(qenchem_exe, tmp_path, source):
    path = EXAMPLES / source
    mol = qen.read_molfile(path) if path.exists() else qen.Molecule.from_smiles(source)
    arg = str(path) if path.exists() else source
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    for suffix in ("png", "svg"):
        subprocess.run([qenchem_exe, "draw", arg, "-o", str(tmp_path / ("c." + suffix))], check=True, env=env)
    assert mol._repr_png_() == (tmp_path / "c.png").read_bytes()
    assert mol._repr_svg_() == (tmp_path / "c.svg").read_text(encoding="utf-8")
    w, h, rows = png_check.decode_bytes(mol._repr_png_())
    assert (w, h) == (300, 200)
    colours = [p for row in rows for p in row]
    assert colours.count(N_BLUE) > 100 and colours.count(O_RED) > 50
    inked = [x for row in rows for x, p in enumerate(row) if p != (255, 255, 255)]
    assert max(inked) - min(inked) > w / 2
    empty = [p for row in png_check.decode_bytes(qen.Molecule()._repr_png_())[2] for p in row]
    assert N_BLUE not in empty and O_RED not in empty


@pytest.mark.parametrize("kwargs", [{"mode": "fancy"}, {"width": 0}, {"height": 20000}])
def test_bad_drawing_arguments(kwargs):
    with pytest.raises(ValueError):
        qen.read_molfile(EXAMPLES / "benzene.mol").to_png(**kwargs)


def test_threads_draw_what_one_thread_draws():
    mols = list(qen.read_sdf(EXAMPLES / "solvents.sdf"))
    alone = [m.to_png() for m in mols] + [m.to_svg() for m in mols]
    with ThreadPoolExecutor(4) as pool:
        together = list(pool.map(lambda m: m.to_png(), mols)) + list(pool.map(lambda m: m.to_svg(), mols))
    assert together == alone


def test_modern_is_the_default_and_classic_stays():
    caffeine = qen.read_molfile(EXAMPLES / "caffeine.mol")
    assert caffeine.to_png() == caffeine.to_png(style="modern")
    assert caffeine.to_png(style="classic") != caffeine.to_png()
    svg = caffeine.to_svg()
    assert "<text" in svg and "sans-serif" in svg and "Courier" not in svg
    with pytest.raises(ValueError):
        caffeine.to_png(style="fancy")
    with pytest.raises(ValueError):
        caffeine.to_png(style="classic", transparent=True)


def test_highlight_matches_and_atom_lists():
    caffeine = qen.read_molfile(EXAMPLES / "caffeine.mol")
    pyridine = qen.read_molfile(EXAMPLES / "pyridine.mol")
    plain = caffeine.to_svg()
    # A pattern that does not occur leaves the picture as it is; atoms of a match colour it.
    assert caffeine.to_svg(highlight=pyridine) == plain
    lit = caffeine.to_svg(highlight=[1, 2, 3])
    assert lit != plain and "#ffb0b0" in lit
    assert "#ffb0b0" in qen.read_molfile(EXAMPLES / "benzene.mol").to_svg(
        highlight=qen.read_molfile(EXAMPLES / "benzene.mol"))
    with pytest.raises(IndexError):
        caffeine.to_png(highlight=[99])


@pytest.mark.parametrize("name", ['AT&T <script>alert(1)</script> "q" \'a\''])
def test_names_reach_svg_escaped(name):
    import xml.etree.ElementTree as ET
    mol = qen.read_molfile(EXAMPLES / "ethanol.mol")
    mol.name = name
    for svg in (mol.to_svg(), mol._repr_svg_(), mol.to_svg(style="classic")):
        root = ET.fromstring(svg)
        assert not any(e.tag.endswith("script") for e in root.iter())
        assert name in "".join(e.text or "" for e in root.iter())
