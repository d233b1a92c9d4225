// Helpers shared by the qenchem subcommands.
#include <unistd.h>

#include <charconv>
#include <iostream>

#include "apps/qenchem/commands.h"

namespace qenchem {

void print_json(const json& doc) {
  std::cout << doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

std::string format_double(double value) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

bool stderr_is_terminal() { return isatty(STDERR_FILENO) != 0; }

}  // namespace qenchem
