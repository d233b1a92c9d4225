// Helpers shared by the qenchem subcommands.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "apps/qenchem/commands.h"

namespace qenchem {

void print_json(const json& doc) {
  std::string text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  text += '\n';
  write_stdout(text);
}

std::string format_double(double value) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

namespace {
std::string fixed_places(double value, int places) {
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, places);
  return res.ec == std::errc() ? std::string(buf, res.ptr) : format_double(value);
}
}  // namespace

std::string exact_mass_text(double value) { return fixed_places(value, 6); }
std::string weight_text(double value) { return fixed_places(value, 5); }
std::string energy_or_dash(double e) { return e > 0 ? format_double(e) : std::string("-"); }

bool stderr_is_terminal() { return isatty(STDERR_FILENO) != 0; }

// ---- text for a terminal ----

namespace {

// Length of the UTF-8 sequence starting at s[i] (2..4), or 0 when it is not a valid one.
std::size_t utf8_length(std::string_view s, std::size_t i, char32_t& code) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = b >= 0xf0 && b <= 0xf4 ? 4 : b >= 0xe0 ? 3 : b >= 0xc2 && b < 0xe0 ? 2 : 0;
  if (b >= 0xf5) n = 0;
  if (n == 0 || i + n > s.size()) return 0;
  code = b & (0x7f >> n);
  for (std::size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xc0) != 0x80) return 0;
    code = code << 6 | (c & 0x3f);
  }
  const char32_t least = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
  if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
  return n;
}

void append_hex(std::string& out, const char* prefix, unsigned value, int digits) {
  static const char hex[] = "0123456789abcdef";
  out += prefix;
  for (int d = digits - 1; d >= 0; --d) out += hex[(value >> (4 * d)) & 0xf];
}

}  // namespace

std::string printable(std::string_view text, std::size_t max_bytes) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (out.size() >= max_bytes) {
      out += "...";
      break;
    }
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b < 0x7f) {
      // A run of plain characters at once, as far as the room left allows.
      std::size_t j = i + 1;
      const std::size_t room = max_bytes - out.size();
      while (j < text.size() && j - i < room && static_cast<unsigned char>(text[j]) >= 0x20 &&
             static_cast<unsigned char>(text[j]) < 0x7f)
        ++j;
      out.append(text.substr(i, j - i));
      i = j;
    } else if (b == '\n') {
      out += "\\n", ++i;
    } else if (b == '\r') {
      out += "\\r", ++i;
    } else if (b == '\t') {
      out += "\\t", ++i;
    } else if (b < 0x80) {
      append_hex(out, "\\x", b, 2), ++i;
    } else {
      char32_t code = 0;
      const std::size_t n = utf8_length(text, i, code);
      if (n == 0) {
        append_hex(out, "\\x", b, 2), ++i;
      } else if (code < 0xa0) {  // C1 controls (U+0080..U+009F) steer terminals as ESC does
        append_hex(out, "\\u", static_cast<unsigned>(code), 4), i += n;
      } else {
        out.append(text.substr(i, n)), i += n;
      }
    }
  }
  return out;
}

std::string shown(std::string_view arg) { return printable(arg, 100); }

// ---- number options ----

namespace {

// The whole text as a decimal number: optional sign, digits with an optional point, optional exponent.
bool read_decimal(const std::string& text, double& value) {
  std::string_view s(text);
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '.' || s[0] == '-')) return false;
  if (s.find_first_not_of("0123456789.eE+-") != std::string_view::npos) return false;  // no "inf", "nan", "0x"
  const auto res = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  return res.ec == std::errc() && res.ptr == s.data() + s.size() && std::isfinite(value);
}

bool read_integer(const std::string& text, long long& value) {
  std::string_view s(text);
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  const auto res = std::from_chars(s.data(), s.data() + s.size(), value, 10);
  return !s.empty() && res.ec == std::errc() && res.ptr == s.data() + s.size();
}

}  // namespace

namespace {

// A bound of a range as people write it: 2000000, not 2e+06.
std::string bound_text(double v) {
  if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  return format_double(v);
}

}  // namespace

CLI::Validator decimal_in(double low, double high) {
  const std::string range = bound_text(low) + " to " + bound_text(high);
  return CLI::Validator(
      [low, high, range](std::string& text) -> std::string {
        double v = 0;
        if (!read_decimal(text, v)) return "'" + shown(text) + "' is not a decimal number";
        if (v < low || v > high) return shown(text) + " is outside " + range;
        return {};
      },
      "[" + bound_text(low) + ", " + bound_text(high) + "]");
}

CLI::Validator integer_in(long long low, long long high) {
  const std::string range = std::to_string(low) + " to " + std::to_string(high);
  return CLI::Validator(
      [low, high, range](std::string& text) -> std::string {
        long long v = 0;
        if (!read_integer(text, v)) {
          double d = 0;
          if (read_decimal(text, d)) return shown(text) + " is outside " + range;  // too long for an integer
          return "'" + shown(text) + "' is not a whole decimal number";
        }
        if (v < low || v > high) return shown(text) + " is outside " + range;
        return {};
      },
      "[" + std::to_string(low) + ", " + std::to_string(high) + "]");
}

// ---- output ----

void write_stdout(std::string_view text) {
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
    throw InputError(std::string("cannot write standard output: ") + std::strerror(errno));
}

void finish_stdout() {
  std::cout.flush();
  const bool bad = !std::cout || std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  if (bad) throw InputError(std::string("cannot write standard output: ") + std::strerror(errno ? errno : EIO));
}

OutputFile::OutputFile(std::string path, const std::vector<std::string>& inputs, std::string_view what)
    : path_(std::move(path)), write_path_(path_) {
  if (path_ == "-") return;
  struct stat out{};
  const bool exists = ::stat(path_.c_str(), &out) == 0;
  if (exists) {
    for (const auto& input : inputs) {
      struct stat in{};
      if (input != "-" && ::stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
        throw UsageError(std::string(what) + " '" + shown(path_) + "' is the input file '" + shown(input) +
                         "'; name another file");
    }
    if (!S_ISREG(out.st_mode)) return;  // a device or FIFO is written as it is
  }
  // The temporary file sits in the final folder (so the rename stays on one file system) and keeps the final
  // name's extension (so image writers that go by it still see ".png").
  std::filesystem::path target(path_);
  std::error_code ec;
  if (exists && std::filesystem::is_symlink(target, ec)) target = std::filesystem::canonical(target, ec);
  if (ec) return;
  const std::string name = target.filename().string();
  const std::string suffix = "-" + name;
  std::string tmpl = (target.parent_path() / (".qenchem-XXXXXX" + suffix)).string();
  const int fd = ::mkstemps(tmpl.data(), static_cast<int>(suffix.size()));
  if (fd < 0)
    throw InputError("cannot write " + std::string(what) + " '" + shown(path_) + "': " + std::strerror(errno));
  // The finished file gets the permissions a new file (or the file it replaces) would have.
  mode_t mode = 0;
  if (exists) {
    mode = out.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd, mode);
  ::close(fd);
  path_ = target.string();
  write_path_ = tmpl;
  temporary_ = true;
}

OutputFile::~OutputFile() {
  if (temporary_ && !committed_) ::unlink(write_path_.c_str());
}

void OutputFile::commit() {
  if (temporary_ && !committed_ && std::rename(write_path_.c_str(), path_.c_str()) != 0)
    throw InputError("cannot write '" + shown(path_) + "': " + std::strerror(errno));
  committed_ = true;
}

}  // namespace qenchem
