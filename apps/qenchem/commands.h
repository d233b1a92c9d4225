// qenchem: the subcommands and the few helpers they share.
//
// Each subcommand lives in its own cmd_<name>.cpp with an options struct, a setup_<name>() that binds the
// options to CLI11 and, when the subcommand is chosen, stores the function that runs it in `run`.
// main() parses first and runs afterwards, so usage errors (exit 2) and input errors (exit 1) never mix.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

namespace qenchem {

using Runner = std::function<int()>;
using json = nlohmann::ordered_json;

//! Unreadable or invalid input: main prints "qenchem: <what>" on stderr and exits with 1.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

//! Prints one JSON document on stdout (invalid UTF-8, say a Latin-1 name, is replaced, never fatal).
void print_json(const json& doc);
//! A double printed for people: shortest text that reads back as the same value.
std::string format_double(double value);
//! True when stderr is a terminal (progress bars go there only then).
bool stderr_is_terminal();

void setup_element(CLI::App& app, Runner& run);
void setup_cas(CLI::App& app, Runner& run);
void setup_edx(CLI::App& app, Runner& run);
void setup_compress(CLI::App& app, Runner& run);
void setup_decompress(CLI::App& app, Runner& run);
void setup_formula(CLI::App& app, Runner& run);
void setup_find_formula(CLI::App& app, Runner& run);
void setup_info(CLI::App& app, Runner& run);
void setup_convert(CLI::App& app, Runner& run);
void setup_search(CLI::App& app, Runner& run);

}  // namespace qenchem
