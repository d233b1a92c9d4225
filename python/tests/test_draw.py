"""Pictures of structures: PNG and SVG in the modern and the classic style, highlights, the notebook hooks,
escaped names, drawing from threads."""
import struct
from concurrent.futures import ThreadPoolExecutor

import pytest

import qen
from conftest import EXAMPLES

pytestmark = pytest.mark.skipif(not hasattr(qen.Molecule, "to_png"), reason="built without the Qt backend")


def png_size(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    return struct.unpack(">II", data[16:24])


def test_png_and_svg():
    caffeine = qen.read_molfile(EXAMPLES / "caffeine.mol")
    assert png_size(caffeine.to_png()) == (300, 200)
    assert png_size(caffeine.to_png(120, 90, mode="numbers")) == (120, 90)
    assert caffeine._repr_png_() == caffeine.to_png()
    # The stored table has y downwards on screen only when asked; the two pictures are mirror images.
    assert caffeine.to_png(y_down=True) != caffeine.to_png()
    svg = caffeine.to_svg(400, 300)
    assert svg.startswith("<?xml") and 'width="400' in svg and "<text" in svg
    assert caffeine._repr_svg_() == caffeine.to_svg()
    assert png_size(qen.Molecule().to_png()) == (300, 200)  # "no structure" placeholder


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
