// qenchem: the subcommands and the few helpers they share.
//
// Each subcommand lives in its own cmd_<name>.cpp with an options struct, a setup_<name>() that binds the
// options to CLI11 and, when the subcommand is chosen, stores the function that runs it in `run`.
// main() parses first and runs afterwards, so usage errors (exit 2) and input errors (exit 1) never mix.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

//! Bad usage found only when running (an output file that is also an input): main prints "qenchem: <what>"
//! on stderr and exits with 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

//! Text from the command line or from a file made safe for a terminal line: control characters shown escaped
//! (\n, \t, \x1b; C1 controls as \u009b), bytes that are not UTF-8 as \xNN, and text past max_bytes cut off
//! with "...". main passes every error line through it.
std::string printable(std::string_view text, std::size_t max_bytes = std::string_view::npos);
//! An argument echoed in a message: printable and at most 100 bytes.
std::string shown(std::string_view arg);

//! Number options: decimal text only (no hexadecimal, nan or inf), inside [low, high]; --help shows the range.
CLI::Validator decimal_in(double low, double high);
CLI::Validator integer_in(long long low, long long high);

//! Writes to standard output; raises InputError ("cannot write standard output: ...") when it fails, so a full
//! disk or a closed pipe ends the run with exit 1 instead of losing output without a word.
void write_stdout(std::string_view text);
//! Flushes standard output and raises as write_stdout when anything written could not be delivered.
void finish_stdout();

//! A file a subcommand writes (-o, --trace, ...), written in full to a temporary file beside it and renamed over
//! it by commit(), so an earlier file of that name survives a failed run. Refuses (UsageError) a path that names
//! one of the inputs, however spelt. "-" is standard output; a device or FIFO (/dev/null) is written directly.
class OutputFile {
 public:
  OutputFile(std::string path, const std::vector<std::string>& inputs, std::string_view what);
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  //! Where to write now (the temporary file, or the path itself when written directly).
  const std::string& path() const { return write_path_; }
  //! Moves the finished file into place.
  void commit();

 private:
  std::string path_, write_path_;
  bool temporary_ = false;
  bool committed_ = false;
};

//! Prints one JSON document on stdout (invalid UTF-8, say a Latin-1 name, is replaced, never fatal).
void print_json(const json& doc);  // through write_stdout
//! A double printed for people: shortest text that reads back as the same value.
std::string format_double(double value);
//! A mass for people, to the places the element table gives: exact masses 6 decimals, average weights 5
//! (180.063390, 180.15588), not the binary noise of a sum. JSON keeps every digit.
std::string exact_mass_text(double value);
std::string weight_text(double value);
//! An X-ray line energy in keV, or "-" when the element has no such line (0).
std::string energy_or_dash(double e);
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
void setup_draw(CLI::App& app, Runner& run);

}  // namespace qenchem
