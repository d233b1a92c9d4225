// QEN host layer: text files as the runtime library provides them.
//
// Reading works on blocks of the file held in one buffer, so an SD file of any size streams through a fixed
// amount of memory, and lines are found with memchr rather than character by character. Every read sees a
// line end (LF, CR LF or a lone CR) as one logical '\n': the CR of a line end never reaches a caller, so a
// record separator written on another system still compares equal to "$$$$".
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/QEN_textfile.h"
#include "host/numbers_p.h"

namespace qen {

namespace {

constexpr std::size_t kBlock = 64 * 1024;
// No line of a structure file is longer than a few hundred characters; one past this is reported, and passed
// over without being kept (a file without line ends, say /dev/zero, must not fill the memory).
constexpr std::size_t kMaxLine = 1024 * 1024;
// A free-format number longer than this cannot be meant as one; the token is reported, not stored whole.
constexpr std::size_t kMaxToken = 256;

enum class Mode { Closed, Read, Write };

// The first LF in [p, end), or null. Lines are short, a few dozen characters: sixteen at a time inline costs
// less than a call of memchr per line.
inline const char* find_lf(const char* p, const char* const end) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  for (; end - p >= 16; p += 16) {
    const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), lf));
    if (hits != 0) return p + __builtin_ctz(static_cast<unsigned>(hits));
  }
#endif
  for (; p != end; ++p)
    if (*p == '\n') return p;
  return nullptr;
}

}  // namespace

struct TextFile::Impl {
  Mode mode = Mode::Closed;
  std::string name;  // for messages
  std::FILE* file = nullptr;
  bool owns_file = false;

  // Reading: [cur, lim) is what is left of the current block (of the file, or the whole in-memory text).
  std::string source;  // the in-memory text of ResetText
  const char* text_start = nullptr;  // the first byte of an in-memory text (ResetText or ResetView)
  std::unique_ptr<char[]> block;
  const char* cur = nullptr;
  const char* lim = nullptr;
  // The next LF and CR at or after cur in this block (lim when there is none; null when not yet searched).
  // Keeping both means a file with only one kind of line end is scanned once for each kind, not per line.
  const char* next_lf = nullptr;
  const char* next_cr = nullptr;
  // The next NUL byte at or after cur in this block, the same way: a text file has none, so the block is
  // looked through once, not every line.
  const char* next_nul = nullptr;
  // No CR and no NUL byte lies in [cur, clean_end) (null when not known): a line whose LF comes before it
  // is handed out by ReadLnView with one search, for its LF. Known once both searches of the block have
  // been made and found nothing in this stretch; forgotten with the block.
  const char* clean_end = nullptr;
  bool source_done = false;
  std::int64_t block_offset = 0;  // position in the file of the block's first byte

  std::string line;  // ReadLnView's copy of a line that does not lie whole in the block

  // Writing into memory (RewriteText).
  bool to_memory = false;
  std::string out;

  // Loads the next block of the file; false when there is none. A failing read raises.
  bool refill(long line) {
    if (source_done || !file) {
      source_done = true;
      return false;
    }
    block_offset += lim - block.get();
    next_lf = next_cr = next_nul = clean_end = nullptr;  // the block is overwritten, whatever the read gives
    const std::size_t n = std::fread(block.get(), 1, kBlock, file);
    if (n == 0) {
      if (std::ferror(file))
        throw EFileReadError("line " + std::to_string(line) + ": read error: " + std::strerror(errno));
      source_done = true;
      cur = lim = block.get();
      return false;
    }
    cur = block.get();
    lim = cur + n;
    return true;
  }

  // First CR or LF in [cur, lim), or lim.
  const char* find_eol() {
    const auto left = static_cast<std::size_t>(lim - cur);
    if (!next_lf || next_lf < cur) {
      const void* p = std::memchr(cur, '\n', left);
      next_lf = p ? static_cast<const char*>(p) : lim;
    }
    if (!next_cr || next_cr < cur) {
      const void* p = std::memchr(cur, '\r', left);
      next_cr = p ? static_cast<const char*>(p) : lim;
    }
    return std::min(next_lf, next_cr);
  }

  // Whether [cur, eol) holds a NUL byte.
  bool nul_before(const char* eol) {
    if (!next_nul || next_nul < cur) {
      const void* p = std::memchr(cur, '\0', static_cast<std::size_t>(lim - cur));
      next_nul = p ? static_cast<const char*>(p) : lim;
    }
    return next_nul < eol;
  }

  // cur is on a CR or LF: consume the whole line end.
  void consume_eol(long& line) {
    if (*cur++ == '\r') {
      if (cur == lim) refill(line);
      if (cur < lim && *cur == '\n') ++cur;
    }
    ++line;
  }

  bool has_data(long line) { return cur < lim || refill(line); }

  // ReadLnView's general way, kept out of line so that the common way above needs no registers saved.
  [[gnu::noinline]] static bool read_view(TextFile& t, std::string_view& Line) {
    Impl& f = t.d && t.d->mode == Mode::Read ? *t.d : t.reading();
    if (!f.has_data(t.FLineNo)) {
      Line = {};
      t.FLastNul = false;
      return false;
    }
    const char* eol = f.find_eol();
    // A line that ends inside the block is handed out where it lies. One that runs to the end of the block,
    // or whose CR is the block's last byte (the LF that may follow needs the next block, which overwrites
    // this one), is gathered in the line buffer instead; so is one too long to keep, which fails there, in
    // an in-memory text (one block) as in a file.
    if (eol != f.lim && !(*eol == '\r' && eol + 1 == f.lim) && static_cast<std::size_t>(eol - f.cur) <= kMaxLine) {
      Line = std::string_view(f.cur, static_cast<std::size_t>(eol - f.cur));
      t.FLastNul = f.nul_before(eol);
      f.cur = eol;
      f.consume_eol(t.FLineNo);
    } else {
      t.ReadLn(f.line);
      Line = f.line;
    }
    // Both searches of the block reach past the line just read: the lines up to the nearer of their finds
    // take the common way.
    if (f.next_cr && f.next_nul && f.next_cr >= f.cur && f.next_nul >= f.cur) f.clean_end = std::min(f.next_cr, f.next_nul);
    return true;
  }

  void close_quietly() {
    if (file && owns_file) std::fclose(file);
    else if (file && mode == Mode::Write) std::fflush(file);
    file = nullptr;
    owns_file = false;
    mode = Mode::Closed;
    block.reset();
    source.clear();
    source.shrink_to_fit();
    cur = lim = next_lf = next_cr = next_nul = clean_end = text_start = nullptr;
    source_done = false;
    block_offset = 0;
  }
};

TextFile::TextFile() : d(std::make_unique<Impl>()) {}
TextFile::~TextFile() {
  if (d) d->close_quietly();
}
TextFile::TextFile(TextFile&& other) noexcept
    : d(std::move(other.d)), FLineNo(other.FLineNo), FLastNul(std::exchange(other.FLastNul, false)) {}
TextFile& TextFile::operator=(TextFile&& other) noexcept {
  if (this != &other) {
    if (d) d->close_quietly();
    d = std::move(other.d);
    FLineNo = other.FLineNo;
    FLastNul = std::exchange(other.FLastNul, false);
  }
  return *this;
}

// ---- opening and closing ----

namespace {
std::FILE* open_or_raise(const std::string& FileName, const char* mode, const char* purpose) {
  std::FILE* f = std::fopen(FileName.c_str(), mode);
  if (!f) throw EInOutError("cannot open '" + FileName + "' for " + purpose + ": " + std::strerror(errno));
  return f;
}
}  // namespace

void TextFile::Reset(const std::string& FileName) {
  if (!d) d = std::make_unique<Impl>();
  d->close_quietly();
  d->out.clear();
  FLineNo = 1;
  FLastNul = false;
  if (FileName == "-") {
    d->file = stdin;
  } else {
    d->file = open_or_raise(FileName, "rb", "reading");
    d->owns_file = true;
  }
  d->name = FileName;
  d->block = std::make_unique<char[]>(kBlock);
  d->cur = d->lim = d->block.get();
  d->mode = Mode::Read;
}

void TextFile::ResetText(std::string Text, long FirstLineNo) {
  ResetView({}, FirstLineNo);  // closes what was open, an earlier text included
  // The text is kept here and read where it lies, as ResetView reads a caller's.
  d->source = std::move(Text);
  d->cur = d->text_start = d->source.data();
  d->lim = d->cur + d->source.size();
}

void TextFile::ResetView(std::string_view Text, long FirstLineNo) {
  if (!d) d = std::make_unique<Impl>();
  d->close_quietly();
  d->out.clear();
  FLineNo = FirstLineNo;
  FLastNul = false;
  d->name = "text";
  d->cur = d->text_start = Text.data();
  d->lim = d->cur + Text.size();
  d->source_done = true;
  d->mode = Mode::Read;
}

void TextFile::Rewrite(const std::string& FileName) {
  if (!d) d = std::make_unique<Impl>();
  d->close_quietly();
  d->out.clear();
  FLineNo = 1;
  FLastNul = false;
  if (FileName == "-") {
    d->file = stdout;
  } else {
    d->file = open_or_raise(FileName, "wb", "writing");
    d->owns_file = true;
  }
  d->name = FileName;
  d->to_memory = false;
  d->mode = Mode::Write;
}

void TextFile::RewriteText() {
  if (!d) d = std::make_unique<Impl>();
  d->close_quietly();
  d->out.clear();
  FLineNo = 1;
  FLastNul = false;
  d->name = "text";
  d->to_memory = true;
  d->mode = Mode::Write;
}

void TextFile::Append(const std::string& FileName) {
  if (!d) d = std::make_unique<Impl>();
  d->close_quietly();
  d->out.clear();
  FLineNo = 1;
  FLastNul = false;
  d->file = open_or_raise(FileName, "ab", "appending");
  d->owns_file = true;
  d->name = FileName;
  d->to_memory = false;
  d->mode = Mode::Write;
}

void TextFile::Close() {
  if (!d || d->mode == Mode::Closed) return;
  // What a writer leaves in the C library's buffer reaches the disk only now: a failure here is lost data.
  bool ok = true;
  int err = 0;
  if (d->mode == Mode::Write && d->file && std::fflush(d->file) != 0) ok = false, err = errno;
  if (d->file && d->owns_file && std::fclose(d->file) != 0 && ok) ok = false, err = errno;
  d->file = nullptr;
  d->close_quietly();
  FLastNul = false;
  if (!ok) throw EInOutError("cannot finish writing '" + d->name + "': " + std::strerror(err));
}

std::string_view TextFile::PeekBlock() {
  Impl& f = reading();
  if (!f.has_data(FLineNo)) return {};
  return std::string_view(f.cur, static_cast<std::size_t>(f.lim - f.cur));
}

std::int64_t TextFile::Position() const {
  if (!d || d->mode != Mode::Read) return 0;
  const char* base = d->file ? d->block.get() : d->text_start;
  return d->block_offset + (d->cur - base);
}

bool TextFile::IsOpen() const { return d && d->mode != Mode::Closed; }
bool TextFile::IsReading() const { return d && d->mode == Mode::Read; }

const std::string& TextFile::Text() const {
  static const std::string empty;
  return d ? d->out : empty;
}

void TextFile::fail(const std::string& what) const {
  throw EInOutError("line " + std::to_string(FLineNo) + ": " + what);
}

// ---- reads ----

TextFile::Impl& TextFile::reading() {
  if (!d || d->mode != Mode::Read)
    throw EInOutError(d && d->mode == Mode::Write ? "read from a file opened for writing"
                                                  : "read from a file that is not open");
  return *d;
}

int TextFile::peek() {
  Impl& f = reading();
  if (!f.has_data(FLineNo)) return -1;
  const char c = *f.cur;
  return c == '\r' ? '\n' : static_cast<unsigned char>(c);
}

int TextFile::get() {
  Impl& f = reading();
  if (!f.has_data(FLineNo)) return -1;
  const char c = *f.cur;
  if (c == '\r' || c == '\n') {
    f.consume_eol(FLineNo);
    return '\n';
  }
  ++f.cur;
  return static_cast<unsigned char>(c);
}

bool TextFile::Eof() { return peek() < 0; }

bool TextFile::Eoln() {
  const int c = peek();
  return c < 0 || c == '\n';
}

void TextFile::ReadLn(std::string& Line) {
  Impl& f = reading();
  Line.clear();
  const long first = FLineNo;
  bool too_long = false;
  FLastNul = false;
  while (f.has_data(FLineNo)) {
    const char* eol = f.find_eol();
    FLastNul = FLastNul || f.nul_before(eol);
    if (!too_long) {
      const auto room = kMaxLine - Line.size(), have = static_cast<std::size_t>(eol - f.cur);
      too_long = have > room;
      Line.append(f.cur, too_long ? room : have);
    }
    f.cur = eol;
    if (eol != f.lim) {
      f.consume_eol(FLineNo);
      break;
    }
  }
  if (too_long) {
    Line.clear();
    Line.shrink_to_fit();
    throw EInOutError("line " + std::to_string(first) + ": longer than " + std::to_string(kMaxLine) +
                      " characters, which no structure file line is");
  }
}

bool TextFile::ReadLnView(std::string_view& Line) {
  // Most lines: an LF ends them before the next CR or NUL of the block, so they are found with one search
  // and need none of the checks of the general way (nor a check of the mode: clean_end is null unless
  // reading). The search stops after kMaxLine characters; a longer line goes the general way and fails there.
  if (Impl* g = d.get(); g && g->cur < g->clean_end) {
    const auto left = std::min(static_cast<std::size_t>(g->clean_end - g->cur), kMaxLine + 1);
    if (const char* eol = find_lf(g->cur, g->cur + left)) {
      Line = std::string_view(g->cur, static_cast<std::size_t>(eol - g->cur));
      g->cur = eol + 1;
      FLastNul = false;
      ++FLineNo;
      return true;
    }
  }
  return Impl::read_view(*this, Line);
}

std::string TextFile::ReadLn() {
  std::string line;
  ReadLn(line);
  return line;
}

void TextFile::SkipLn() {
  Impl& f = reading();
  while (f.has_data(FLineNo)) {
    const char* eol = f.find_eol();
    f.cur = eol;
    if (eol != f.lim) {
      f.consume_eol(FLineNo);
      return;
    }
  }
}

char TextFile::ReadChar() {
  const int c = get();
  return c < 0 ? EofChar : static_cast<char>(c);
}

std::string TextFile::ReadChars(int Count) {
  Impl& f = reading();
  std::string s;
  while (Count > static_cast<int>(s.size()) && f.has_data(FLineNo)) {
    const char* eol = f.find_eol();
    const auto want = static_cast<std::size_t>(Count) - s.size();
    const char* stop = f.cur + std::min<std::size_t>(want, static_cast<std::size_t>(eol - f.cur));
    s.append(f.cur, stop);
    f.cur = stop;
    if (stop == eol && eol != f.lim) break;  // the line end stays unread
  }
  return s;
}

bool TextFile::next_token(std::string& Token) {
  Token.clear();
  int c;
  while ((c = peek()) >= 0 && (detail::is_field_blank(static_cast<char>(c)) || c == '\n')) get();
  if (c < 0) return false;
  bool cut = false;
  while ((c = peek()) >= 0 && !detail::is_field_blank(static_cast<char>(c)) && c != '\n') {
    if (Token.size() < kMaxToken) Token.push_back(static_cast<char>(c));
    else cut = true;
    get();
  }
  if (cut) fail(detail::quoted_token(Token) + " is too long for a number");
  return true;
}

// The numbers follow the one free-format rule of the structure-file readers; here, with no record to report
// a bad value in, every field that is no number or out of range raises.
std::int32_t TextFile::ReadInt() {
  std::string token;
  if (!next_token(token)) return 0;
  std::int64_t value = 0;
  const detail::NumberField r = detail::int_token(token, value);
  if (r == detail::NumberField::not_a_number) fail(detail::quoted_token(token) + " is not an integer");
  if (r == detail::NumberField::out_of_range || value < INT32_MIN || value > INT32_MAX)
    fail(detail::quoted_token(token) + " is outside the integer range");
  return static_cast<std::int32_t>(value);
}

double TextFile::ReadReal() {
  std::string token;
  if (!next_token(token)) return 0.0;
  double value = 0.0;
  const detail::NumberField r = detail::real_token(token, value);
  if (r == detail::NumberField::not_a_number) fail(detail::quoted_token(token) + " is not a number");
  if (r == detail::NumberField::out_of_range) fail(detail::quoted_token(token) + " is outside the range of a real number");
  return value;
}

// ---- writes ----

void TextFile::Write(std::string_view Text) {
  if (!d || d->mode != Mode::Write)
    throw EInOutError(d && d->mode == Mode::Read ? "write to a file opened for reading"
                                                 : "write to a file that is not open");
  if (d->to_memory) {
    d->out.append(Text);
  } else if (!Text.empty() && std::fwrite(Text.data(), 1, Text.size(), d->file) != Text.size()) {
    throw EInOutError("cannot write to '" + d->name + "': " + std::strerror(errno));
  }
  FLineNo += std::count(Text.begin(), Text.end(), '\n');
}

void TextFile::WriteLn(std::string_view Text) {
  Write(Text);
  Write("\n");
}

}  // namespace qen
