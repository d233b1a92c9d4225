"""Pictures of structures: PNG and SVG of the display control, the notebook hooks, drawing from threads."""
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
