#include "host/qt/QEN_qthost.h"

#include "host/qt/QEN_qtcanvas.h"

#include <QApplication>
#include <QGuiApplication>
#include <cstdlib>

namespace qen::qt {

namespace {
int g_argc = 1;
char g_arg0[] = "qen";
char* g_argv[] = {g_arg0, nullptr};

void choose_platform() {
  // Without a display the default platform plugin cannot start; the offscreen one draws into images only.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
      std::getenv("WAYLAND_DISPLAY") == nullptr)
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
}
}  // namespace

HeadlessApp::HeadlessApp(int& argc, char** argv) {
  if (QGuiApplication::instance() == nullptr) {
    choose_platform();
    // A widget application, so ControlWidget can show a control in the same program (costs a few ms).
    FApp = std::make_unique<QApplication>(argc, argv);
  }
  // Bitmaps and controls made from here on draw through Qt.
  InstallBackend();
}

HeadlessApp::HeadlessApp() : HeadlessApp(g_argc, g_argv) {}

HeadlessApp::~HeadlessApp() = default;

}  // namespace qen::qt
