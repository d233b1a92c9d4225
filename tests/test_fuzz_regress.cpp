// Inputs that once broke a promise of a reader (found by the fuzz targets), replayed through every reader
// with the fuzz targets' own checks: a failing promise aborts the test program and names the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_common.h"

namespace {

std::vector<std::string> regress_files() {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(std::string(QEN_TEST_DATA_DIR) + "/fuzz-regress"))
    if (e.is_regular_file()) files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  return files;
}

class FuzzRegress : public testing::TestWithParam<std::string> {};

TEST_P(FuzzRegress, EveryReaderKeepsItsPromises) {
  std::ifstream in(std::string(QEN_TEST_DATA_DIR) + "/fuzz-regress/" + GetParam(), std::ios::binary);
  ASSERT_TRUE(in);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fuzz::run_mdl(bytes, true);
  fuzz::run_mdl(bytes, false);
  fuzz::run_sdf(bytes);
  fuzz::run_cleartext(bytes, false);
  fuzz::run_cleartext(bytes, true);
  fuzz::run_smiles(bytes);
}

INSTANTIATE_TEST_SUITE_P(Files, FuzzRegress, testing::ValuesIn(regress_files()), [](const auto& info) {
  std::string name = info.param;
  std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
});

}  // namespace
