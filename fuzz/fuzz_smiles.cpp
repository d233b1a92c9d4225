// libFuzzer target: the SMILES reader on arbitrary bytes, as one SMILES and as a file of lines, with every
// clean read written back (canonical and plain) and read again.
#include <string>

#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  fuzz::run_smiles(text);
  return 0;
}
