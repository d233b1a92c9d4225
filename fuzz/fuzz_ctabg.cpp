// libFuzzer target: the CTABG reader, block after block on arbitrary bytes.
#include <string>

#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  fuzz::run_cleartext(text, true);
  return 0;
}
