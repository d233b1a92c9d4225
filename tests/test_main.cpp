// Test main shared by every topic: a headless Qt application, so fonts and images work without a display.
#include <gtest/gtest.h>

#include "host/qt/QEN_qthost.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  qen::qt::HeadlessApp app(argc, argv);
  return RUN_ALL_TESTS();
}
