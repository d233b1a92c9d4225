// MDL molfiles and CTab blocks (V2000 fixed columns): the readers on text files and streams.
//
// A reader parses the whole CTab into a CTabRecord first and stores it in the table only at the end: a
// rejected counts line leaves the previous structure (and its name) untouched. After a complete bond block
// the readers go on through the properties block up to and including "M  END": "M  CHG" lines supersede the
// charges of the atom block and "M  ISO" lines give mass numbers, as the format prescribes; the other
// property lines are passed over. The file or stream is left after "M  END", or after the first line that
// cannot belong to the properties block, or at the end of the input.
#include <algorithm>
#include <string>

#include "cstruct/QEN_cstruct.h"
#include "cstruct/ctfile/record_p.h"
#include "host/QEN_base.h"

namespace qen {

namespace {

using detail::CTabRecord;

// Lines of a text file: input remains while the file has not ended.
class FileLines {
 public:
  explicit FileLines(TextFile& f) : f_(f) {}
  bool more() { return !f_.Eof(); }
  long line_no() const { return last_; }
  // The next line; the empty string once the input has ended.
  const std::string& next() {
    last_ = f_.LineNo();
    if (f_.Eof()) {
      buf_.clear();
    } else {
      f_.ReadLn(buf_);
      if (nul_ == 0 && f_.LastLineHasNul()) nul_ = last_;
    }
    return buf_;
  }
  long nul_line() const { return nul_; }

 private:
  TextFile& f_;
  std::string buf_;
  long last_ = 0;
  long nul_ = 0;
};

// Lines of a stream through ReadLnStream: input remains while the previous read did not end the stream.
class StreamLines {
 public:
  explicit StreamLines(TStream& s) : s_(s), eos_(s.Position() >= s.Size()) {}
  bool more() const { return !eos_; }
  long line_no() const { return n_; }
  const std::string& next() {
    ++n_;
    if (eos_) buf_.clear();
    else buf_ = ReadLnStream(s_, eos_, 0);
    if (nul_ == 0 && buf_.find('\0') != std::string::npos) nul_ = n_;
    return buf_;
  }
  long nul_line() const { return nul_; }

 private:
  long nul_ = 0;
  TStream& s_;
  std::string buf_;
  bool eos_ = false;
  long n_ = 0;
};

// Passes over the rest of a properties block, starting with `first` when given, applying charge and isotope
// lines; stops after "M  END", after a line that cannot belong to the block, or at the end of the input.
template <typename Lines>
void read_properties(Lines& in, CTabRecord& rec, const std::string* first) {
  std::string line;
  long line_no = 0;
  int skip = 0;  // lines that belong to the previous property line (alias texts, group texts, skipped lines)
  for (;;) {
    if (first) {
      line = *first;
      line_no = in.line_no();
      first = nullptr;
    } else {
      if (!in.more()) return;
      line = in.next();
      line_no = in.line_no();
    }
    if (skip > 0) {
      --skip;
      continue;
    }
    if (line.rfind("M  END", 0) == 0) return;
    if (rec.apply_prop_line(line_no, line)) continue;
    if (line.rfind("M  ", 0) == 0 || line.rfind("V  ", 0) == 0 || detail::trim_space(line).empty()) continue;
    if (line.rfind("A  ", 0) == 0 || line.rfind("G  ", 0) == 0) {
      skip = 1;
      continue;
    }
    if (line.rfind("S  SKP", 0) == 0) {
      skip = std::clamp(detail::lenient_int(detail::column(line, 7, 9)), 0, 999);
      continue;
    }
    return;  // the block ended without "M  END"
  }
}

enum class BlockEnd { complete, input_ended, stopped };

// Reads the `count` lines of the atom or bond block (kind "atom" or "bond"), each through take. The block
// stops early when the input ends or at a line that ends the block, which is kept in stop.
template <typename Lines, typename Take>
BlockEnd read_block(Lines& in, CTabRecord& rec, std::int32_t count, const std::string& kind, std::string& stop, Take take) {
  for (std::int32_t i = 1; i <= count; ++i) {
    const auto read_so_far = [&] { return std::to_string(i - 1) + " of " + std::to_string(count); };
    if (!in.more()) {
      rec.fail(0, "the input ends after " + read_so_far() + " " + kind + " lines");
      return BlockEnd::input_ended;
    }
    const std::string& line = in.next();
    if (detail::ends_block(line)) {
      rec.fail(in.line_no(), "the " + kind + " block ends after " + read_so_far() + " " + kind + "s");
      stop = line;
      return BlockEnd::stopped;
    }
    take(line);
  }
  return BlockEnd::complete;
}

// Reads a CTab from its counts line on; false result and reason in rec.
template <typename Lines>
CTabRecord read_ctab(Lines& in) {
  CTabRecord rec;
  const bool had_counts = in.more();
  const std::string counts_text = in.next();
  const long counts_line = in.line_no();
  const detail::CountsLine counts = detail::parse_counts_line(counts_text);
  rec.blank_counts = detail::trim_space(counts_text).empty();  // also when the input had ended
  std::string why = detail::check_counts(counts);
  if (detail::may_fold(counts)) why.clear();  // read whole: its hydrogens may fold it within the limit
  if (!had_counts) why = "the input ends before the counts line";
  if (!why.empty()) {
    rec.fail(counts_line, why);
    rec.n = -1;  // rejected: nothing may reach the table
    return rec;
  }
  rec.start(counts.atoms, counts.bonds);
  rec.counts_line = counts_line;

  std::string stop;  // a line that ended a block early
  BlockEnd end = read_block(in, rec, rec.n, "atom", stop, [&](const std::string& line) {
    const detail::AtomLine a = detail::parse_atom_line(line);
    rec.add_atom(in.line_no(), a.xyz, a.bad_coord, a.symbol, a.mass_diff, a.charge_code);
  });
  if (end == BlockEnd::complete) {
    end = read_block(in, rec, rec.m, "bond", stop, [&](const std::string& line) {
      const detail::BondLine b = detail::parse_bond_line(line);
      rec.add_bond(in.line_no(), b.first, b.second, b.type, b.stereo);
    });
    if (end == BlockEnd::complete) rec.bonds_done = true;
  }
  if (end != BlockEnd::input_ended) read_properties(in, rec, end == BlockEnd::stopped ? &stop : nullptr);
  detail::fold_hydrogens(rec);
  return rec;
}

// Reads a molfile (its three header lines first) or a bare CTab, and stores an accepted record. A rejected
// counts line keeps the previous structure, name included. The reason for a false result goes to error, and
// what the read found to outcome.
template <typename Lines>
bool read_mdl(TCTab& tab, Lines& in, bool molfile, std::string& error, TReadOutcome& outcome, std::int32_t& folded) {
  outcome = roBadRecord;
  folded = 0;
  std::string name;
  bool blank = true;  // nothing but blank lines read so far
  if (molfile) {
    name = in.next();
    blank = detail::trim_space(name).empty();
    for (int k = 0; k < 2; ++k) blank = detail::trim_space(in.next()).empty() && blank;
  }
  CTabRecord rec = read_ctab(in);
  // A NUL byte has no place in a text file: the record is corrupt, and says where.
  if (in.nul_line() > 0 && rec.n >= 1) rec.fail(in.nul_line(), "holds a NUL byte (binary data in a text record)");
  error = rec.error;
  outcome = rec.result ? roRecord : roBadRecord;
  if (rec.n < 1) {
    // A counts line that is missing or blank after blank lines: when only blank lines follow up to the end of
    // the input, there was no record at all.
    if (blank && rec.blank_counts) {
      bool only_blank = true;
      while (only_blank && in.more()) only_blank = detail::trim_space(in.next()).empty();
      if (only_blank) error = "no record before the end of the input", outcome = roEndOfInput;
    }
    return false;
  }
  detail::commit_ctab(tab, rec);
  folded = rec.folded;
  if (molfile) tab.SetStrucName(name);
  return rec.result;
}

}  // namespace

// ---- TCTab: readers ----

bool TCTab::ReadFromMDLCTabFile(TextFile& InFile) {
  FileLines in(InFile);
  return read_mdl(*this, in, false, FReadError, FReadOutcome, FFoldedH);
}

bool TCTab::ReadFromMDLCTabStream(TStream& InStream) {
  StreamLines in(InStream);
  return read_mdl(*this, in, false, FReadError, FReadOutcome, FFoldedH);
}

bool TCTab::ReadFromMDLMolFile(TextFile& InFile) {
  FileLines in(InFile);
  return read_mdl(*this, in, true, FReadError, FReadOutcome, FFoldedH);
}

bool TCTab::ReadFromMDLMolStream(TStream& InStream) {
  StreamLines in(InStream);
  return read_mdl(*this, in, true, FReadError, FReadOutcome, FFoldedH);
}

}  // namespace qen
