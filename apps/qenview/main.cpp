// qenview: a desktop viewer for molfiles and SD files.
//
//   qenview [FILE] [--record N] [--straighten] [--export OUT.png|OUT.svg]
//
// Without a display (no DISPLAY or WAYLAND_DISPLAY, or the offscreen platform) there is no window to show:
// with --export the picture is written and the viewer exits, otherwise it says so and exits.
// The test options --probe-atom K --screenshot OUT.png move the real mouse pointer onto atom K once the
// window shows, then save a picture of the screen, print the status bar's mouse text on stdout and quit: a
// check that the window, the mouse path and the highlight work together on a real display server.
#include <QApplication>
#include <QCommandLineParser>
#include <QCursor>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <cmath>
#include <functional>
#include <iostream>

#include "apps/qenview/viewer.h"
#include "host/qt/QEN_qthost.h"

namespace {

// Moves the pointer onto atom K (a pixel beside its centre) and, once the window has answered, saves the
// screen and quits. A pointer moved before the window is mapped is not seen, so it tries a few times.
void probe(qenview::Viewer& viewer, int atom, const QString& screenshot, int tries) {
  const qen::TChemGraphTransform& t = viewer.Graph().LastTransform();
  const qen::TCTab& s = *viewer.Graph().Structure;
  const int x = static_cast<int>(std::lround(s.GetCoords(atom, 1) * t.Scale + t.OffsetX)) + 1;
  const int y = static_cast<int>(std::lround(s.GetCoords(atom, 2) * t.Scale + t.OffsetY)) + 1;
  QCursor::setPos(viewer.View().mapToGlobal(QPoint(x, y)));
  QTimer::singleShot(400, &viewer, [&viewer, atom, screenshot, tries] {
    if (viewer.MouseText().isEmpty() && tries > 1) return probe(viewer, atom, screenshot, tries - 1);
    viewer.repaint();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    const bool saved = shot.save(screenshot);
    std::cout << viewer.MouseText().toStdString() << '\n'
              << "highlight " << viewer.View().Highlight().size() << (viewer.View().HighlightClosed() ? " ring" : " chain")
              << '\n';
    QApplication::exit(saved ? 0 : 1);
  });
}

}  // namespace

int main(int argc, char** argv) {
  const qen::qt::HeadlessApp host(argc, argv);  // a windowed application when a display is there
  QApplication::setApplicationName("qenview");
  QCommandLineParser args;
  args.setApplicationDescription("View molfiles and SD files: step through records, see the atom under the mouse.");
  args.addHelpOption();
  args.addPositionalArgument("FILE", "a molfile, SD file, CTab, CONTAB or CTABG file");
  const QCommandLineOption record("record", "show record N first (1 = the first)", "N", "1");
  const QCommandLineOption straighten("straighten", "straighten the first structure shown");
  const QCommandLineOption exportTo("export", "write the first structure shown as a PNG or SVG picture", "OUT");
  const QCommandLineOption probeAtom("probe-atom", "test: move the mouse onto atom K, then save --screenshot and quit", "K");
  const QCommandLineOption screenshot("screenshot", "test: where --probe-atom saves the screen", "OUT.png");
  args.addOptions({record, straighten, exportTo, probeAtom, screenshot});
  args.process(*qApp);

  // The offscreen and minimal platforms draw into images only: a window there would never be seen.
  const QString platform = QGuiApplication::platformName();
  const bool display = platform != "offscreen" && platform != "minimal";
  if (!display && !args.isSet(exportTo)) {
    std::cerr << "qenview: no display to show a window on (DISPLAY and WAYLAND_DISPLAY are unset, or Qt runs on "
                 "the " << platform.toStdString() << " platform); --export OUT.png or OUT.svg writes a picture without one\n";
    return 1;
  }
  if (!display && args.positionalArguments().isEmpty()) {
    std::cerr << "qenview: --export needs a FILE to draw\n";
    return 2;
  }

  qenview::Viewer viewer;
  if (display) viewer.show();
  if (!args.positionalArguments().isEmpty()) {
    if (!viewer.OpenFile(args.positionalArguments().first())) {
      // The reason stands in the status bar; without a window, or in a test run, it goes to stderr as well.
      if (!display || args.isSet(probeAtom)) {
        std::cerr << "qenview: " << viewer.statusBar()->currentMessage().toStdString() << '\n';
        return 1;
      }
    } else {
      viewer.ShowRecord(args.value(record).toInt() - 1);
      if (args.isSet(straighten)) viewer.Straighten();
      if (args.isSet(exportTo) && !viewer.Export(args.value(exportTo))) {
        std::cerr << "qenview: cannot write " << args.value(exportTo).toStdString() << '\n';
        return 1;
      }
      if (!display) return 0;  // the picture is written, and nothing is left to show
    }
  }
  if (args.isSet(probeAtom)) {
    const int atom = args.value(probeAtom).toInt();
    const QString out = args.value(screenshot).isEmpty() ? QString("qenview-probe.png") : args.value(screenshot);
    if (atom < 1 || atom > viewer.Graph().Structure->NAtoms()) {
      std::cerr << "qenview: --probe-atom " << atom << " is not an atom of the shown structure\n";
      return 2;
    }
    QTimer::singleShot(300, &viewer, [&viewer, atom, out] { probe(viewer, atom, out, 15); });
  }
  return QApplication::exec();
}
