// Pictures: PNG and SVG through the library's rendering layer (the same pictures as `qenchem draw`), and the
// notebook hooks. A build without the Qt backend binds none of these, and the package reads and computes but
// does not draw.
#include "python/src/qenpy.h"

#if QEN_PYTHON_DRAWING
#include <QGuiApplication>

#include "host/qt/QEN_qthost.h"
#include "render/QEN_render.h"
#endif

namespace qenpy {

#if QEN_PYTHON_DRAWING
namespace {

// Qt draws text only inside an application, and bitmaps (formula controls too) draw through Qt once its back
// end is registered. Both happen once, when the module is imported (bind_drawing calls this): started at the
// first drawing instead, the application could land on any thread while other threads were already making
// formula surfaces. It is kept for the life of the process: destroyed among the exit's static destructors,
// after the interpreter has gone, it would take Qt down in the wrong order. The package draws into images
// only, so Qt starts on its offscreen platform unless the caller chose a platform (or made an application).
void start_gui() {
  static qen::qt::HeadlessApp* app = [] {
    if (QGuiApplication::instance() == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new qen::qt::HeadlessApp();
  }();
  (void)app;
}

// Drawing options for the rendering layer; it mirrors its copy of the table unless y_down keeps the table's own.
// highlight: a pattern Molecule (every match coloured) or atom numbers (as Molecule.match gives them).
qen::render::RenderOptions render_options(const Molecule& mol, int width, int height, const std::string& mode,
                                          int max_bond, bool y_down, const std::string& style,
                                          const py::object& highlight, bool transparent) {
  if (width < 1 || height < 1 || width > 10000 || height > 10000) raise_value("width and height must lie in 1..10000");
  qen::render::RenderOptions o;
  const auto st = qen::render::StyleFromName(style);
  if (!st) raise_value("unknown drawing style '" + style + "' (modern, classic)");
  const auto dm = qen::render::ModeFromName(mode);
  if (!dm) raise_value("unknown drawing mode '" + mode + "' (skeleton, hetero, all, numbers)");
  o.Style = *st;
  o.Mode = *dm;
  o.Width = width;
  o.Height = height;
  o.MaxBond = max_bond;
  o.YUp = !y_down;
  o.Transparent = transparent;
  if (o.Style == qen::render::RenderStyle::Classic && (transparent || !highlight.is_none()))
    raise_value("highlight and transparent belong to the modern style");
  if (highlight.is_none()) return o;
  if (py::isinstance<Molecule>(highlight)) {
    const auto& pattern = highlight.cast<const Molecule&>();
    auto copy = std::make_shared<qen::TCTab>(nullptr);
    TableLock lock(pattern, TableLock::Shared);
    copy->CopyFrom(*pattern.tab);
    o.HighlightPattern = std::move(copy);
    return o;
  }
  std::vector<int> atoms;
  for (const auto& item : highlight) atoms.push_back(item.cast<int>());
  TableLock lock(mol, TableLock::Shared);
  for (const int atom : atoms) {
    if (atom < 1 || atom > mol.tab->NAtoms()) throw py::index_error("no atom " + std::to_string(atom) + " to highlight");
    o.HighlightAtoms |= std::uint64_t{1} << atom;
  }
  return o;
}

py::bytes to_png(const Molecule& mol, int width, int height, const std::string& mode, int max_bond, bool y_down,
                 const std::string& style, const py::object& highlight, bool transparent) {
  const qen::render::RenderOptions o =
      render_options(mol, width, height, mode, max_bond, y_down, style, highlight, transparent);
  std::vector<std::uint8_t> png;
  {
    TableLock lock(mol, TableLock::Shared);
    py::gil_scoped_release nogil;
    png = qen::render::RenderPng(*mol.tab, o);
  }
  return py::bytes(reinterpret_cast<const char*>(png.data()), png.size());
}

py::str to_svg(const Molecule& mol, int width, int height, const std::string& mode, int max_bond, bool y_down,
               const std::string& style, const py::object& highlight, bool transparent) {
  const qen::render::RenderOptions o =
      render_options(mol, width, height, mode, max_bond, y_down, style, highlight, transparent);
  std::string svg;
  {
    TableLock lock(mol, TableLock::Shared);
    py::gil_scoped_release nogil;
    svg = qen::render::RenderSvg(*mol.tab, o);
  }
  return text(svg);
}

}  // namespace

void bind_drawing(py::module_& m) {
  start_gui();
  auto molecule = py::reinterpret_borrow<py::class_<Molecule>>(m.attr("Molecule"));
  molecule
      .def("to_png", &to_png, py::arg("width") = 300, py::arg("height") = 200, py::arg("mode") = "hetero",
           py::arg("max_bond") = 0, py::arg("y_down") = false, py::arg("style") = "modern",
           py::arg("highlight") = py::none(), py::arg("transparent") = false,
           "The structure as PNG bytes, the same picture as `qenchem draw`. style 'modern': element colours, "
           "antialiased lines, the structure filling the picture; 'classic': the display control's own painting "
           "(frame and background included). mode: 'skeleton', 'hetero' (labels on atoms other than carbon), "
           "'all' or 'numbers'; y_down draws the table's y axis downwards, as stored. Modern only: highlight "
           "colours every match of a pattern Molecule, or the atoms listed (as match() gives them); transparent "
           "leaves the background clear. Classic only: max_bond limits the mean bond length in pixels (0: none). "
           "A structure without coordinates (from SMILES) is drawn laid out; the molecule is not changed.")
      .def("to_svg", &to_svg, py::arg("width") = 300, py::arg("height") = 200, py::arg("mode") = "hetero",
           py::arg("max_bond") = 0, py::arg("y_down") = false, py::arg("style") = "modern",
           py::arg("highlight") = py::none(), py::arg("transparent") = false,
           "The structure as an SVG document (labels as text, every name escaped). Arguments as to_png.")
      .def("_repr_png_", [](const Molecule& mol) { return to_png(mol, 300, 200, "hetero", 0, false, "modern", py::none(), false); },
           "The picture a notebook shows.")
      .def("_repr_svg_", [](const Molecule& mol) { return to_svg(mol, 300, 200, "hetero", 0, false, "modern", py::none(), false); },
           "The picture a notebook shows, as SVG.");
}
#else
void bind_drawing(py::module_&) {}
#endif

}  // namespace qenpy
