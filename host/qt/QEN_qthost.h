// QEN Qt backend: start-up of a headless Qt application, for command-line programs and tests that draw
// without a display.
#pragma once

#include <memory>

class QGuiApplication;

namespace qen::qt {

//! Creates a QApplication (widgets included) unless an application exists, choosing the offscreen platform
//! when no display is set (and QT_QPA_PLATFORM is not already chosen); then registers the Qt raster back end
//! (InstallBackend), so that bitmaps and controls draw through Qt. Keep the object alive while drawing.
class HeadlessApp {
 public:
  HeadlessApp(int& argc, char** argv);
  HeadlessApp();  //!< for programs that do not pass their arguments on
  ~HeadlessApp();
  HeadlessApp(const HeadlessApp&) = delete;
  HeadlessApp& operator=(const HeadlessApp&) = delete;

 private:
  std::unique_ptr<QGuiApplication> FApp;
};

}  // namespace qen::qt
