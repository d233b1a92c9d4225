#include "host/qt/QEN_qthost.h"

#include "host/qt/QEN_qtcanvas.h"

#include <QApplication>
#include <QGuiApplication>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace qen::qt {

namespace {
int g_argc = 1;
char g_arg0[] = "qen";
char* g_argv[] = {g_arg0, nullptr};

// Qt keeps per-user runtime files under XDG_RUNTIME_DIR and warns on stderr when it is unset (services,
// containers, cron). A private folder in the temporary directory, as Qt itself would pick, keeps the
// command-line programs' stderr for their own messages.
void ensure_runtime_dir() {
  if (std::getenv("XDG_RUNTIME_DIR") != nullptr) return;
  std::error_code ec;
  const auto dir = std::filesystem::temp_directory_path(ec) / ("runtime-" + std::to_string(getuid()));
  if (ec) return;
  ::mkdir(dir.c_str(), 0700);
  struct stat st{};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0)
    return;  // not ours alone: leave the choice (and the warning) to Qt
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 0);
}

void choose_platform() {
  ensure_runtime_dir();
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
