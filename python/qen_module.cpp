// The compiled part of the Python package `qen`: structures, formulas, element data and the SD reader, with
// Pythonic names over the library. The package's __init__.py re-exports these names and adds the pure Python
// helpers; the Dask helper lives in qen/dask.py.
//
// Molecules own their connection table: a record read from a file stays valid after the file is closed. The
// GIL is released while records are split and parsed, while substructures are searched and while formulas are
// searched by mass, so threads reading or searching in parallel run in parallel.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cdata/QEN_CData.h"
#include "cform/QEN_cform.h"
#include "cstruct/QEN_cstruct.h"
#include "cstruct/QEN_sdrecords.h"
#include "cstruct/QEN_structreader.h"
#if QEN_PYTHON_DRAWING
#include "host/qt/QEN_qthost.h"

#include <QGuiApplication>
#include "render/QEN_render.h"
#endif
#include "host/QEN_textfile.h"

namespace py = pybind11;

namespace {

// ---------------------------------------------------------------------------------------------------------------
// Errors

[[noreturn]] void raise_value(const std::string& why) { throw py::value_error(why); }

// Keeps the errno left by the failing call and falls back to ENOENT only when none is set; CPython
// then picks the OSError subclass from it (FileNotFoundError for ENOENT, IsADirectoryError for
// EISDIR), and error_already_set carries that pending Python error up through pybind11.
[[noreturn]] void raise_os_for(const std::string& path) {
  errno = errno ? errno : ENOENT;
  PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
  throw py::error_already_set();
}

// ---------------------------------------------------------------------------------------------------------------
// Byte sources: a file opened by path, or a Python file object (bytes or text)

class FileSource : public qen::TStream {
 public:
  // errno is cleared first so that raise_os_for sees the code fopen itself leaves, not one left
  // over from an earlier call.
  explicit FileSource(const std::string& path) : path_(path) {
    errno = 0;
    f_ = std::fopen(path.c_str(), "rb");
    if (!f_) raise_os_for(path);
    struct stat st {};
    // fopen in "rb" mode can succeed on a directory, so fstat checks the open handle; a directory
    // is closed again and reported as EISDIR.
    if (fstat(fileno(f_), &st) == 0 && S_ISDIR(st.st_mode)) {
      close();
      errno = EISDIR;
      raise_os_for(path);
    }
  }
  // close() nulls f_ after fclose, so this destructor and an earlier explicit close never close
  // the handle twice.
  ~FileSource() override { close(); }
  void close() {
    if (f_) std::fclose(f_);
    f_ = nullptr;
  }
  // Unbuffered beyond the C library's own buffer: a count past the end gives fewer bytes, and 0
  // without an error flag means the end of the file.
  std::int64_t Read(void* buffer, std::int64_t count) override {
    if (!f_) throw qen::EInOutError("the file '" + path_ + "' is closed");
    const std::size_t n = std::fread(buffer, 1, static_cast<std::size_t>(count), f_);
    if (n == 0 && std::ferror(f_)) throw qen::EInOutError("cannot read '" + path_ + "': " + std::strerror(errno));
    return static_cast<std::int64_t>(n);
  }
  // The source only feeds the record splitter, so every write raises instead of touching the file.
  std::int64_t Write(const void*, std::int64_t) override { throw qen::EInOutError("read-only file"); }
  // Maps the three origins onto SEEK_SET, SEEK_CUR and SEEK_END and returns the absolute position
  // after the move, which TStream::Size relies on when it seeks to the end and back.
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    if (!f_) throw qen::EInOutError("the file '" + path_ + "' is closed");
    const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    if (fseeko(f_, static_cast<off_t>(offset), whence) != 0)
      throw qen::EInOutError("cannot seek in '" + path_ + "': " + std::strerror(errno));
    return static_cast<std::int64_t>(ftello(f_));
  }

 private:
  // Kept only for the text of error messages.
  std::string path_;
  std::FILE* f_ = nullptr;
};

// A Python object with read(n); text files give str, which is encoded as UTF-8. Called with the GIL released
// around it, so each call takes the GIL for itself.
class PyFileSource : public qen::TStream {
 public:
  // Built while the GIL is held (in SDReader's constructor), so taking the reference here needs no
  // acquire.
  explicit PyFileSource(py::object file) : file_(std::move(file)) {}
  // The reader is dropped from close_locked while the GIL is released, so the GIL is taken before
  // the last reference to the file object goes away.
  ~PyFileSource() override {
    py::gil_scoped_acquire gil;
    file_ = py::object();
  }
  // Fills count bytes from pending_, asking the file object for more only when pending_ is used
  // up; a short result means the object gave an empty chunk or None. Example: count 100000 with
  // 65536-byte chunks copies one whole chunk, then 34464 bytes of the next, leaving used_ at
  // 34464.
  std::int64_t Read(void* buffer, std::int64_t count) override {
    py::gil_scoped_acquire gil;
    auto* out = static_cast<char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
      if (pending_.empty()) {
        // For a text file 65536 counts characters, so the chunk as UTF-8 may hold more bytes than
        // that; the loop copes with any chunk size.
        py::object chunk = file_.attr("read")(py::int_(1 << 16));
        if (py::isinstance<py::str>(chunk)) pending_ = chunk.cast<std::string>();
        else if (py::isinstance<py::bytes>(chunk) || py::isinstance<py::bytearray>(chunk)) pending_ = chunk.cast<std::string>();
        else if (chunk.is_none()) pending_.clear();
        else throw py::type_error("read() of the file object returned neither bytes nor str");
        // A fresh chunk is read from its first byte.
        used_ = 0;
        // An empty chunk or None ends the reading: what was gathered so far is returned.
        if (pending_.empty()) break;
      }
      // Takes the smaller of what the caller still wants and what the chunk still holds.
      const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count - done), pending_.size() - used_);
      std::memcpy(out + done, pending_.data() + used_, n);
      used_ += n;
      done += static_cast<std::int64_t>(n);
      // Emptying pending_ makes the next turn of the loop read a new chunk.
      if (used_ == pending_.size()) pending_.clear();
    }
    return done;
  }
  std::int64_t Write(const void*, std::int64_t) override { throw qen::EInOutError("read-only file"); }
  // Always raises, so Size() raises too; SDReader refuses a shard for a file object before it gets
  // this far.
  std::int64_t Seek(std::int64_t, TSeekOrigin) override {
    throw qen::EInOutError("a Python file object is read from front to back; give a path to read a shard");
  }

 private:
  // Released only under the GIL, in the destructor.
  py::object file_;
  // The chunk last read, as bytes; used_ counts how many of them have already been handed out.
  std::string pending_;
  std::size_t used_ = 0;
};

// ---------------------------------------------------------------------------------------------------------------
// Formula

struct Formula {
  // Entries are numbered 1..FLeng, as every loop over them here assumes.
  qen::TFormulaRec rec;

  // Sum over the entries of mass number times count; for C2 H6 O stored with 12, 1 and 16 that is
  // 24 + 6 + 16 = 46.
  int nominal_mass() const {
    int m = 0;
    for (int k = 1; k <= rec.FLeng; ++k) m += rec.AtWgt[k] * rec.AtCnt[k];
    return m;
  }
  // Masses summed entry by entry, in entry order, as the formula control weighs a formula.
  double exact_mass() const { return qen::FormulaExactMass(rec); }
  // Delegated to the library, which weighs the entries with average atomic weights.
  double average_weight() const { return qen::FormulaAverageWeight(rec); }
  // One triple per entry, in entry order, as the Python property entries and describe() hand them
  // out.
  std::vector<std::tuple<int, int, int>> entries() const {
    std::vector<std::tuple<int, int, int>> out;
    for (int k = 1; k <= rec.FLeng; ++k) out.emplace_back(rec.AtNum[k], rec.AtWgt[k], rec.AtCnt[k]);
    return out;
  }
  // "C2H6O", "[13C]C5H12", "CDCl3": no blanks, isotopes written so that the text reads back.
  std::string compact() const { return qen::CompactFormulaText(rec); }
  // "C2 H6 O" (mode 0), or with every mass number "12C2 1H6 16O" (mode 1).
  std::string text_form(int mode) const { return qen::FormulaText(rec, mode == 1 ? qen::ivAlways : qen::ivNone); }
};

// Turns the parser's stop reason into the text after the colon of parse_formula's message; any
// other reason gives an empty text.
const char* stop_reason(qen::TParseResult why) {
  switch (why) {
    case qen::prNoSymbol: return "no element symbol there";
    case qen::prUnknownSymbol: return "no element has this symbol";
    case qen::prTooLarge: return "a count or mass number above 255";
    case qen::prTooManyParts: return "a formula holds at most 20 entries";
    default: return "";
  }
}

// Formula text read as qenchem formula reads it: symbols in their case first ("CH4", "CO2", "CDCl3", the
// compact text str() gives), else any case as the formula control reads it ("c6h12o6", "C H4").
Formula parse_formula(const std::string& text, bool strict) {
  // StopPos 0 means the whole text was read; otherwise it is taken as 1-based, so position 6 of "C
  // H4 Xx" quotes "Xx".
  const qen::TFormulaParse read = qen::ReadFormulaText(text);
  if (strict && read.StopPos != 0) {
    const auto pos = static_cast<std::size_t>(read.StopPos);
    // The min keeps substr from throwing when the stop position lies past the end of the text.
    raise_value("formula '" + text + "' cannot be read from position " + std::to_string(pos) + " (\"" +
                text.substr(std::min(pos - 1, text.size())) + "\"): " + stop_reason(read.StopReason));
  }
  // Without strict the formula holds whatever ReadFormulaText gathered before it stopped.
  Formula f;
  f.rec = read.Formula;
  return f;
}

// Loads both records into hidden formula controls and lets TMolForm::CompareTo decide; its codes
// are those the Python docstring of compare lists.
int compare_formulas(const Formula& a, const Formula& b) {
  qen::TMolForm fa(nullptr), fb(nullptr);
  fa.SetVisible(false);
  fb.SetVisible(false);
  // Handles both operands the same way; an empty formula is left cleared, with no atom count set.
  for (auto [form, f] : {std::pair{&fa, &a}, std::pair{&fb, &b}}) {
    form->Clear();
    if (f->rec.FLeng == 0) continue;
    form->SetNumAtoms(f->rec.FLeng);
    for (int k = 1; k <= f->rec.FLeng; ++k) {
      form->SetAtNum(k, f->rec.AtNum[k]);
      form->SetAtWgt(k, f->rec.AtWgt[k]);
      form->SetAtCnt(k, f->rec.AtCnt[k]);
    }
  }
  return fa.CompareTo(fb);
}

// ---- formula search by mass ----

std::vector<Formula> find_formulas(double mass, double tolerance, const std::string& bounds_text, bool exact,
                                   bool plausible, std::optional<std::size_t> limit) {
  // An empty reason means the bounds text was read; low and high then hold the lower and upper
  // count of each position.
  qen::TFormulaRec low, high;
  if (const std::string reason = qen::ReadFormulaBounds(bounds_text, low, high); !reason.empty())
    raise_value(reason);
  // Checked while the GIL is still held: the messages are built with Python's own float text, such
  // as nan or inf.
  if (!std::isfinite(mass)) raise_value("the mass must be a finite number, not " + py::str(py::float_(mass)).cast<std::string>());
  if (!std::isfinite(tolerance) || tolerance < 0)
    raise_value("the tolerance must be a finite number, 0 or more, not " + py::str(py::float_(tolerance)).cast<std::string>());
  // A limit of 0 returns at once, before any search is set up.
  if (limit && *limit == 0) return {};
  std::vector<Formula> found;
  // Everything below runs without the GIL, so no Python call may follow; the GIL is taken back
  // when nogil leaves scope at the return, before pybind11 converts the list.
  py::gil_scoped_release nogil;
  qen::TMolForm form(nullptr);
  form.SetVisible(false);
  // When the search cannot be set up for these bounds and mass, no formula is reported.
  if (!form.InitFindFormula(mass, tolerance, low, high)) return found;
  // Each call advances the control to its next match and leaves it in the control's positions;
  // exact selects which mass comparison decides.
  while (exact ? form.FindFormulaExactMass(plausible) : form.FindFormulaNominalMass(plausible)) {
    // A match keeps every position; those with count 0 are dropped, as a formula would be written.
    Formula f;
    // Positions of count 0 are skipped and the rest renumbered from 1: a match C2 H6 N0 O1 over
    // bounds C H N O becomes C2 H6 O with FLeng 3.
    for (int k = 1; k <= form.NumAtoms(); ++k) {
      if (form.GetAtCnt(k) == 0) continue;
      ++f.rec.FLeng;
      f.rec.AtNum[f.rec.FLeng] = static_cast<std::uint8_t>(form.GetAtNum(k));
      f.rec.AtWgt[f.rec.FLeng] = static_cast<std::uint8_t>(form.GetAtWgt(k));
      f.rec.AtCnt[f.rec.FLeng] = static_cast<std::uint8_t>(form.GetAtCnt(k));
    }
    found.push_back(f);
    // Checked after each match, so the list never grows beyond the limit.
    if (limit && found.size() >= *limit) break;
  }
  return found;
}

// ---------------------------------------------------------------------------------------------------------------
// Molecule

// Text that may hold bytes that are not UTF-8 (a Latin-1 name): decoded with replacement, never an exception.
py::str text(const std::string& s) {
  // Bytes that are no UTF-8 become U+FFFD; a null result comes only from another failure, which is
  // then raised as the pending Python error.
  PyObject* o = PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "replace");
  if (!o) throw py::error_already_set();
  // The decoder returns a new reference, which the str object takes over.
  return py::reinterpret_steal<py::str>(o);
}

// One key per index of FragmentCounts, in its order; groups() pairs each count with the name at
// the same index.
constexpr const char* kGroupNames[qen::FrgTypeCount] = {
    "NSglBnd", "NCCSgl", "NDblBnd", "NCCDbl", "NTrplBnd", "NCCTrpl", "NAroBnd", "NBranch", "XCnt", "COOH",
    "COO",     "NO2",    "AnyCO",   "AroCl",  "AroBr",    "AnyOH",   "PhOH",    "NH2",     "NHR",  "NR2",
    "NCON",    "CN",     "CONR2",   "CHO",    "COX",      "AnySO",   "OCH3",    "NO",      "NNH2"};

// Used both by describe() (as formula_error) and by the formula property when CalcMolecularFormula
// refuses the structure.
constexpr const char* kFormulaError = "the formula needs more than 20 entries or more than 255 atoms of one kind";

// Move-only because of the unique_ptr: copy() is the only way to duplicate one, and pybind11 moves
// returned molecules into Python.
struct Molecule {
  // Every molecule starts with an empty table of its own, created without an owner.
  std::unique_ptr<qen::TCTab> tab = std::make_unique<qen::TCTab>(nullptr);
  qen::TSDItems items;  // every SD data item in file order, as text
  bool ok = true;
  std::string error;
  // Set by the SD reader to its running count from 1, and to 1 for a molfile read as a file.
  int index = 0;  // 0: not read from a file
  // Byte position of the record in the SD file; left empty for structures not read from one.
  std::optional<std::int64_t> offset;
  // Set only when the splitter counts lines from the file's start.
  std::optional<long> line;
  std::optional<std::string> source;  // the record as it stood in the SD file

  // CopyFrom fills a new table, so the copy and the original share no connection table.
  Molecule copy() const {
    Molecule m;
    m.tab->CopyFrom(*tab);
    m.items = items;
    m.ok = ok;
    m.error = error;
    m.index = index;
    m.offset = offset;
    m.line = line;
    m.source = source;
    return m;
  }

  // An item's value as RDKit's GetPropsAsDict gives it: an int for a whole number, a float for another
  // decimal number, else the text.
  static py::object item_value(const std::string& v) {
    // Leading and trailing blanks and tabs are ignored; a value of blanks only stays text.
    const auto first = v.find_first_not_of(" \t"), last = v.find_last_not_of(" \t");
    if (first != std::string::npos) {
      const std::string t = v.substr(first, last - first + 1);
      // Only signs and digits: such a value is tried as an integer, anything else with a digit and
      // only number characters as a float.
      const bool whole = t.find_first_not_of("+-0123456789") == std::string::npos;
      // stoll and stod throw on "+-" or on a value out of range (a 25-digit integer, "1e400"); the
      // catch below turns those into text.
      try {
        std::size_t used = 0;
        if (whole) {
          const long long n = std::stoll(t, &used);
          // used must reach the end: "1-2" parses as 1 with one character used, so it stays text.
          if (used == t.size()) return py::int_(n);
        } else if (t.find_first_of("0123456789") != std::string::npos &&
                   t.find_first_not_of("+-.0123456789eE") == std::string::npos) {
          // Example: "1e5" becomes 100000.0, " 3.5 " becomes 3.5; "e" alone has no digit and stays
          // text.
          const double d = std::stod(t, &used);
          if (used == t.size() && std::isfinite(d)) return py::float_(d);
        }
      } catch (const std::exception&) {
      }
    }
    // Decoded with replacement, so a Latin-1 value still comes back as a str.
    return py::str(text(v));
  }

  // Bonds listed at both of their atoms, each once, as (first atom, second atom, bond type), first < second.
  std::vector<std::tuple<int, int, int>> bonds() const {
    // Scans every connection slot of every atom; p > i reports a bond once, from its
    // lower-numbered atom, and CheckConnect requires the partner to list it back, so a one-sided
    // entry is left out.
    std::vector<std::tuple<int, int, int>> out;
    const int n = tab->NAtoms();
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= qen::MaxConn; ++j) {
        const int p = tab->GetConnTo(i, j);
        // The type comes from atom i's slot; the list is ordered by first atom, then by slot.
        if (p > i && p <= n && tab->CheckConnect(p, i) != 0) out.emplace_back(i, p, tab->GetTypConn(i, j));
      }
    return out;
  }

  // Sum of the formal charges of all atoms; 0 for an empty table.
  int charge() const {
    int c = 0;
    for (int i = 1; i <= tab->NAtoms(); ++i) c += tab->GetCharge(i);
    return c;
  }

  // CalcMolecularFormula fails when the structure needs more than a formula record holds; that
  // case becomes nullopt rather than an error.
  std::optional<Formula> formula_or_none() const {
    Formula f;
    if (!tab->CalcMolecularFormula(f.rec)) return std::nullopt;
    return f;
  }

  // All hydrogens, implicit and explicit: the formula's hydrogen entries (plain, deuterium, tritium) when the
  // formula fits, else counted.
  int hydrogens(const std::optional<Formula>& f) const {
    // Every entry with atomic number 1 counts, whatever its mass number; when there is no formula
    // or it holds no hydrogen, CalcMissingH gives the number instead.
    int h = 0;
    if (f)
      for (int k = 1; k <= f->rec.FLeng; ++k)
        if (f->rec.AtNum[k] == 1) h += f->rec.AtCnt[k];
    return h != 0 ? h : tab->CalcMissingH();
  }

  // With a formula the mass is the formula's; only without one does the table sum its atoms, given
  // the hydrogen count h.
  double exact_mass(const std::optional<Formula>& f, int h) const {
    if (f) return f->exact_mass();
    // The formula record cannot hold this structure: the mass is summed atom by atom instead.
    return tab->CalcExactMolWeight(h);
  }

  // FindSSSR fills list; both the ring list and each ring's atom list are 1-based.
  std::vector<std::vector<int>> rings() const {
    qen::RingListType list;
    tab->FindSSSR(list);
    std::vector<std::vector<int>> out;
    for (int r = 1; r <= list.NrOfRings; ++r) {
      std::vector<int> ring;
      for (int k = 1; k <= list.RList[r].RingSize; ++k) ring.push_back(list.RList[r].AtList[k]);
      out.push_back(std::move(ring));
    }
    return out;
  }

  // Each of the FrgTypeCount counts goes into the dict under its name from kGroupNames.
  py::dict groups() const {
    const qen::FrgCounts counts = tab->FragmentCounts();
    py::dict d;
    for (int k = 0; k < qen::FrgTypeCount; ++k) d[kGroupNames[k]] = counts[static_cast<std::size_t>(k)];
    return d;
  }

  // Every item by name; a repeated name keeps its first value, as qenchem info has it.
  py::dict props_dict() const {
    // contains() checks the decoded name, so only the first item of a name sets the value; later
    // ones are skipped.
    py::dict d;
    for (const auto& item : items) {
      py::str key(text(item.Name));
      if (!d.contains(key)) d[key] = item_value(item.Value);
    }
    return d;
  }
  // Unlike props_dict, every item is kept, repeated names included, and values stay text.
  py::list items_list() const {
    py::list out;
    for (const auto& item : items) out.append(py::make_tuple(text(item.Name), text(item.Value)));
    return out;
  }
  // Wedges and hashes as (narrow end, wide end, code): 1 wedge, 4 either, 6 hash, 3 double bond either.
  py::list bond_stereo() const {
    // Each non-zero mark found in a slot of atom i gives (i, the slot's partner, code), in atom
    // and slot order.
    py::list out;
    for (int i = 1; i <= tab->NAtoms(); ++i)
      for (int j = 1; j <= qen::MaxConn; ++j)
        if (const int code = tab->GetBondStereo(i, j); code != 0)
          out.append(py::make_tuple(i, static_cast<int>(tab->GetConnTo(i, j)), code));
    return out;
  }

  // Everything `qenchem info` says of a record, under its keys.
  py::dict describe() const {
    // Keys mirror those of the command line's info output; error is None for a record read
    // cleanly.
    py::dict d;
    d["index"] = index;
    d["ok"] = ok;
    d["error"] = ok ? py::object(py::none()) : py::object(py::str(error));
    // offset appears only for a record read from an SD file; otherwise the key is absent.
    if (offset) d["offset"] = *offset;
    d["name"] = text(tab->StrucName());
    // A CAS number of 0 means the structure has none.
    d["cas"] = tab->BinCASNr() != 0 ? py::object(py::str(tab->GetCASNr())) : py::object(py::none());
    d["atoms"] = tab->NAtoms();
    d["bonds"] = tab->NumBonds();
    d["charge"] = charge();
    // Computed once and shared by formula, formula_entries, hydrogens, weight and exact_mass, so
    // all of them describe the same formula.
    const auto f = formula_or_none();
    const int h = hydrogens(f);
    // Without a formula the text is empty, entries stay an empty list, and formula_error says why.
    d["formula"] = f ? f->compact() : std::string();
    py::list entries;
    if (f)
      for (const auto& [z, m, c] : f->entries()) entries.append(py::make_tuple(z, m, c));
    d["formula_entries"] = entries;
    if (!f) d["formula_error"] = kFormulaError;
    d["hydrogens"] = h;
    d["weight"] = tab->CalcChemMolWeight(h);
    d["exact_mass"] = exact_mass(f, h);
    // The count FindSSSR returns goes under rings, and the list it fills gives ring_sizes and
    // feeds the aromaticity step below.
    qen::RingListType list;
    d["rings"] = tab->FindSSSR(list);
    py::list sizes;
    for (int r = 1; r <= list.NrOfRings; ++r) sizes.append(static_cast<int>(list.RList[r].RingSize));
    d["ring_sizes"] = sizes;
    d["rings_in_molecule"] = tab->RingsInMolecule();
    qen::AromaticityType aromaticity;  // from the ring set just found
    d["aromatic_rings"] = tab->PerceiveAromaticity(list, aromaticity);
    d["groups"] = groups();
    d["props"] = props_dict();
    d["coords"] = tab->GetCoordsPresent();
    d["folded_hydrogens"] = tab->FoldedHydrogens();
    return d;
  }
};

// Substructure search in any of its three modes.
bool search(const Molecule& mol, const Molecule& pattern, bool bonds, bool aromatic, qen::AtFlagType& matched) {
  // The aromatic mode takes no bonds flag: it always compares bond types; matched receives the
  // matched atoms' flags either way.
  return aromatic ? mol.tab->SearchSubStrucAromatic(*pattern.tab, matched)
                  : mol.tab->SearchSubStruc(*pattern.tab, matched, bonds);
}

#if QEN_PYTHON_DRAWING
// ---- drawing through the structure display control ----

qen::TCGDispMode display_mode(const std::string& mode) {
  // ModeFromName yields nothing for an unknown name; raise_value never returns, so the function
  // needs no return after it.
  if (const auto m = qen::render::ModeFromName(mode)) return *m;
  raise_value("unknown drawing mode '" + mode + "' (skeleton, hetero, all, numbers)");
}

// Qt draws text only inside an application, and bitmaps (formula controls too) draw through Qt once its back
// end is registered. Both happen once, when the module is imported (PYBIND11_MODULE calls this): started at
// the first drawing instead, the application could land on any thread while other threads were already making
// formula surfaces. It is kept for the life of the process: destroyed among the exit's static destructors,
// after the interpreter has gone, it would take Qt down in the wrong order. The package draws into images
// only, so Qt starts on its offscreen platform unless the caller chose a platform (or made an application).
void ensure_gui() {
  // The static initialiser runs once even with several threads calling; setenv with overwrite 0
  // leaves a platform the caller set in the environment untouched, and the application is never
  // deleted.
  static qen::qt::HeadlessApp* app = [] {
    if (QGuiApplication::instance() == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new qen::qt::HeadlessApp();
  }();
  (void)app;
}

// Drawing options for the rendering layer; it mirrors its copy of the table unless y_down keeps the table's own.
// highlight: a pattern Molecule (every match coloured) or atom numbers (as Molecule.match gives them).
qen::render::RenderOptions render_options(const Molecule& mol, int width, int height, const std::string& mode,
                                          int max_bond, bool y_down, const std::string& style,
                                          const py::object& highlight, bool transparent) {
  // Checked first, before the style or mode names are looked at.
  if (width < 1 || height < 1 || width > 10000 || height > 10000) raise_value("width and height must lie in 1..10000");
  qen::render::RenderOptions o;
  const auto st = qen::render::StyleFromName(style);
  if (!st) raise_value("unknown drawing style '" + style + "' (modern, classic)");
  o.Style = *st;
  o.Mode = display_mode(mode);
  o.Width = width;
  o.Height = height;
  o.MaxBond = max_bond;
  // The rendering layer asks whether y grows upwards, the opposite of y_down.
  o.YUp = !y_down;
  o.Transparent = transparent;
  // Classic drawing supports neither option, so asking for either raises rather than being
  // ignored.
  if (o.Style == qen::render::RenderStyle::Classic && (transparent || !highlight.is_none()))
    raise_value("highlight and transparent belong to the modern style");
  // Without a highlight the options are complete.
  if (highlight.is_none()) return o;
  if (py::isinstance<Molecule>(highlight)) {
    // The pattern's table is copied, so the options do not refer to the Python object's table once
    // this returns.
    auto pattern = std::make_shared<qen::TCTab>(nullptr);
    pattern->CopyFrom(*highlight.cast<const Molecule&>().tab);
    o.HighlightPattern = std::move(pattern);
    return o;
  }
  // Any other object is iterated as atom numbers; an item that is no integer fails in cast.
  for (const auto& item : highlight) {
    const int atom = item.cast<int>();
    if (atom < 1 || atom > mol.tab->NAtoms()) throw py::index_error("no atom " + std::to_string(atom) + " to highlight");
    // Bit k stands for atom k and bit 0 is never set: atoms 1 and 3 give 0b1010, that is 10.
    o.HighlightAtoms |= std::uint64_t{1} << atom;
  }
  return o;
}

// Options are checked with the GIL held, so bad arguments raise before any drawing; ensure_gui has
// already run at import, and only the rendering itself goes without the GIL.
py::bytes to_png(const Molecule& mol, int width, int height, const std::string& mode, int max_bond, bool y_down,
                 const std::string& style, const py::object& highlight, bool transparent) {
  const qen::render::RenderOptions o =
      render_options(mol, width, height, mode, max_bond, y_down, style, highlight, transparent);
  ensure_gui();
  std::vector<std::uint8_t> png;
  {
    py::gil_scoped_release nogil;
    png = qen::render::RenderPng(*mol.tab, o);
  }
  // The bytes object is built after the GIL is back.
  return py::bytes(reinterpret_cast<const char*>(png.data()), png.size());
}

// Same steps as to_png; the SVG text is decoded with replacement into a str.
py::str to_svg(const Molecule& mol, int width, int height, const std::string& mode, int max_bond, bool y_down,
               const std::string& style, const py::object& highlight, bool transparent) {
  const qen::render::RenderOptions o =
      render_options(mol, width, height, mode, max_bond, y_down, style, highlight, transparent);
  ensure_gui();
  std::string svg;
  {
    py::gil_scoped_release nogil;
    svg = qen::render::RenderSvg(*mol.tab, o);
  }
  return text(svg);
}

#endif

// ---- pickling: the whole table and what was read with it, so molecules travel to other processes ----

// The InChI result of a structure, or ValueError with the library's reason.
qen::InChIResult inchi_of(const Molecule& mol) {
  // The InChI is made without the GIL; each call of inchi(), inchikey() or inchi_warnings() makes
  // it anew.
  qen::InChIResult r;
  {
    py::gil_scoped_release nogil;
    r = mol.tab->CalcInChI();
  }
  // On failure message holds the library's reason; on success it holds its warnings, which
  // inchi_warnings returns.
  if (!r.ok) throw py::value_error("no InChI: " + r.message);
  return r;
}

// Produces a 16-entry tuple tagged 2: name, CAS number, coordinate unit, coordinate flag, atoms,
// items, ok, error, index, offset, line, source, stereo marks, coordinate frame and read
// coordinates, in the order unpickle_state indexes them.
py::tuple pickle_state(const Molecule& mol) {
  const qen::TCTab& t = *mol.tab;
  py::list atoms;
  // Each atom becomes an 11-entry tuple: element, mass number, flag, attributes, charge, all
  // MaxConn partner and type slots, the three coordinates (indexed 1..3) and the display
  // attribute.
  for (int i = 1; i <= t.NAtoms(); ++i) {
    const qen::CTElem e = t.GetAtomEntries(i);
    py::list conn, typ;
    for (int j = 1; j <= qen::MaxConn; ++j) {
      conn.append(static_cast<int>(e.ConnTo[j]));
      typ.append(static_cast<int>(e.TypConn[j]));
    }
    atoms.append(py::make_tuple(static_cast<int>(e.AtNum), static_cast<int>(e.AtWeight), static_cast<int>(e.AtFlag),
                                static_cast<int>(e.Attrib), static_cast<int>(e.Charge), conn, typ, e.Coords[1],
                                e.Coords[2], e.Coords[3], e.AtDispAtb));
  }
  // Name, error and source go as bytes, so text that is not UTF-8 survives the round trip
  // unchanged.
  py::object source = mol.source ? py::object(py::bytes(*mol.source)) : py::object(py::none());
  // Version 2 adds the bond stereo marks, the coordinates as read and the items as text.
  py::list items, stereo, read;
  // Items travel as bytes pairs as well, not through item_value.
  for (const auto& it : mol.items) items.append(py::make_tuple(py::bytes(it.Name), py::bytes(it.Value)));
  for (int i = 1; i <= t.NAtoms(); ++i) {
    py::list marks;
    for (int j = 1; j <= qen::MaxConn; ++j) marks.append(static_cast<int>(t.GetBondStereo(i, j)));
    stereo.append(marks);
    // One entry per atom: the coordinates as read, or None when the atom has none.
    read.append(t.HasReadCoords(i) ? py::object(py::make_tuple(t.GetFileCoords(i, 1), t.GetFileCoords(i, 2), t.GetFileCoords(i, 3)))
                                   : py::object(py::none()));
  }
  // The frame goes as its three offsets followed by its scale, the four numbers unpickle_state
  // reads back.
  const qen::TCoordFrame f = t.FileCoordFrame();
  return py::make_tuple(2, py::bytes(t.StrucName()), t.BinCASNr(), static_cast<int>(t.CoordUnits()),
                        t.GetCoordsPresent(), atoms, items, mol.ok, py::bytes(mol.error), mol.index, mol.offset,
                        mol.line, source, stereo, py::make_tuple(f.Offset[0], f.Offset[1], f.Offset[2], f.Scale), read);
}

// Accepts version 1 (13 entries, items as name and float) and version 2 (16 entries); anything
// else, an empty tuple included, raises RuntimeError.
Molecule unpickle_state(const py::tuple& s) {
  const int version = s.size() >= 1 ? s[0].cast<int>() : 0;
  if (!((version == 1 && s.size() == 13) || (version == 2 && s.size() == 16)))
    throw std::runtime_error("not a pickled qen.Molecule");
  Molecule mol;
  qen::TCTab& t = *mol.tab;
  // Atoms are added back in their pickled order, so atom numbers and the partner numbers in their
  // slots stay the same.
  for (const auto& item : s[5].cast<py::list>()) {
    const auto a = item.cast<py::tuple>();
    qen::CTElem e;
    e.AtNum = a[0].cast<std::uint8_t>();
    e.AtWeight = a[1].cast<std::uint8_t>();
    e.AtFlag = a[2].cast<std::uint8_t>();
    e.Attrib = a[3].cast<std::uint8_t>();
    e.Charge = a[4].cast<std::int8_t>();
    const auto conn = a[5].cast<std::vector<int>>(), typ = a[6].cast<std::vector<int>>();
    // Only as many slots as both MaxConn and the pickled list allow are set; the rest keep
    // CTElem's defaults.
    for (int j = 1; j <= qen::MaxConn && j <= static_cast<int>(conn.size()); ++j) {
      e.ConnTo[j] = static_cast<std::uint8_t>(conn[static_cast<std::size_t>(j - 1)]);
      e.TypConn[j] = static_cast<std::uint8_t>(typ[static_cast<std::size_t>(j - 1)]);
    }
    e.Coords[1] = a[7].cast<float>();
    e.Coords[2] = a[8].cast<float>();
    e.Coords[3] = a[9].cast<float>();
    e.AtDispAtb = a[10].cast<std::int32_t>();
    t.AddAtom(e);
  }
  t.SetStrucName(s[1].cast<std::string>());
  t.SetBinCASNr(s[2].cast<std::int32_t>());
  t.SetCoordUnits(static_cast<qen::CoordUnitType>(s[3].cast<int>()));
  t.SetCoordsPresent(s[4].cast<bool>());
  if (version == 1) {
    // A version 1 value becomes Python's text of the float: 3.0 is stored as "3.0".
    for (const auto& [k, v] : s[6].cast<std::vector<std::pair<std::string, double>>>())
      mol.items.push_back({k, py::str(py::float_(v)).cast<std::string>()});
  } else {
    for (const auto& [k, v] : s[6].cast<std::vector<std::pair<std::string, std::string>>>()) mol.items.push_back({k, v});
    // Must follow the atom loop: each mark is set for the partner that the restored slot j names.
    const auto stereo = s[13].cast<std::vector<std::vector<int>>>();
    for (int i = 1; i <= t.NAtoms() && i <= static_cast<int>(stereo.size()); ++i)
      for (int j = 1; j <= qen::MaxConn && j <= static_cast<int>(stereo[static_cast<std::size_t>(i - 1)].size()); ++j)
        if (const int code = stereo[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)]; code != 0)
          t.SetBondStereo(i, t.GetConnTo(i, j), static_cast<std::uint8_t>(code));
    // Four numbers: three offsets, then the scale.
    const auto f = s[14].cast<std::array<double, 4>>();
    t.SetFileCoordFrame(qen::TCoordFrame{{f[0], f[1], f[2]}, f[3]});
    const auto read = s[15].cast<py::list>();
    // An entry of None leaves that atom without read coordinates.
    for (int i = 1; i <= t.NAtoms() && i <= static_cast<int>(read.size()); ++i)
      if (!read[static_cast<std::size_t>(i - 1)].is_none())
        t.SetFileCoords(i, read[static_cast<std::size_t>(i - 1)].cast<std::array<double, 3>>());
  }
  // These entries come last in the tuple but sit at the same positions in both versions.
  mol.ok = s[7].cast<bool>();
  mol.error = s[8].cast<std::string>();
  mol.index = s[9].cast<int>();
  // None in the tuple gives an empty optional.
  mol.offset = s[10].cast<std::optional<std::int64_t>>();
  mol.line = s[11].cast<std::optional<long>>();
  if (!s[12].is_none()) mol.source = s[12].cast<std::string>();
  return mol;
}

// Reads one structure with a reader of the table. A false result raises ValueError with the reader's reason;
// without strict, what was read comes back with ok False, unless nothing was.
template <typename Read>
Molecule read_one(std::string body, Read read, const char* what, bool strict) {
  // The text is parsed without the GIL; only EInOutError, such as a line too long for TextFile, is
  // caught and turned into ValueError once the GIL is back.
  Molecule m;
  bool ok = false;
  std::string broken;
  {
    py::gil_scoped_release nogil;
    qen::TextFile in;
    // The body is moved into the TextFile, which reads it where it lies.
    in.ResetText(std::move(body));
    try {
      ok = read(*m.tab, in);
    } catch (const qen::EInOutError& e) {
      broken = e.what();
    }
  }
  // Raised after the nogil block has ended, so the Python exception is made with the GIL held.
  if (!broken.empty()) raise_value(std::string(what) + ": " + broken);
  // A reader that fails without giving a reason is reported as not readable.
  const std::string why = m.tab->ReadError().empty() ? "not readable" : m.tab->ReadError();
  // Example: with strict=False a reader that gives up after five atoms returns those five atoms
  // with ok False; with no atoms read it raises even so.
  if (!ok && (strict || m.tab->NAtoms() == 0)) raise_value(std::string(what) + ": " + why);
  m.ok = ok;
  m.error = ok ? std::string() : why;
  return m;
}

// The writer fills the TextFile's memory buffer; Text() is copied into the result before the
// TextFile is destroyed.
template <typename Write>
std::string write_text(Write write) {
  qen::TextFile out;
  out.RewriteText();
  write(out);
  return out.Text();
}

// ---------------------------------------------------------------------------------------------------------------
// SD reader: a lazy iterator of records

class SDReader {
 public:
  // An object with read() (a str is excluded explicitly) is read through PyFileSource; anything
  // else goes through os.fspath and is opened as a path.
  SDReader(py::object source, std::optional<std::pair<int, int>> shard) {
    if (py::hasattr(source, "read") && !py::isinstance<py::str>(source)) {
      // A shard needs seeking, which PyFileSource cannot do.
      if (shard) throw py::type_error("a shard is read from a path, not from a file object");
      stream_ = std::make_unique<PyFileSource>(source);
    } else {
      const std::string path = py::module_::import("os").attr("fspath")(source).cast<std::string>();
      auto file = std::make_unique<FileSource>(path);
      // file_ is a non-owning view of the source stream_ owns; close_locked clears both together.
      file_ = file.get();
      stream_ = std::move(file);
      // Runs after FileSource has opened the path, so a missing file or a directory raises OSError
      // before this check.
      refuse_binary(path);
    }
    // The splitter is set up without the GIL; each handler takes the GIL back before it makes the
    // Python exception.
    py::gil_scoped_release nogil;
    try {
      if (shard) {
        // Size() seeks to the end and back on the source before the byte range of shard K of N is
        // worked out.
        const qen::SdByteRange range = qen::SdShardRange(stream_->Size(), shard->first, shard->second);
        splitter_ = std::make_unique<qen::SdRecordSplitter>(*stream_, range);
      } else {
        splitter_ = std::make_unique<qen::SdRecordSplitter>(*stream_);
      }
    } catch (const std::invalid_argument& e) {
      // SdShardRange throws invalid_argument for a shard pair it rejects; that becomes ValueError
      // with its message.
      py::gil_scoped_acquire gil;
      raise_value(e.what());
    } catch (const qen::EInOutError& e) {
      py::gil_scoped_acquire gil;
      PyErr_SetString(PyExc_OSError, e.what());
      throw py::error_already_set();
    }
  }
  // Uses the same locked close as the Python method, so dropping the reader waits for a next()
  // under way.
  ~SDReader() { close(); }

  // A file that is not text at all is refused whole, as qenchem refuses it; a NUL byte in a text file is a bad
  // record of its own and the reading goes on.
  static void refuse_binary(const std::string& path) {
    // Reads at most the first 64 KiB through a separate stream; a shorter file gives a shorter
    // head, and gcount is never below zero.
    std::ifstream in(path, std::ios::binary);
    std::string head(1 << 16, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    if (qen::StructTextIsBinary(head)) raise_value("'" + path + "' holds binary data, not a structure file");
  }

  // One reader may be used from several threads: next() and close() let the GIL go while they work, so they
  // take the reader's lock, and a close() (or the with block's end) waits for a next() under way to finish.
  // After a read error the reader is closed: the error is raised once and the iteration ends.
  std::optional<Molecule> next() {
    // The GIL is released before the lock is taken: a thread that holds the lock may need the GIL
    // inside PyFileSource::Read, so waiting on the lock while holding the GIL could leave both
    // threads stuck.
    Molecule m;
    bool got = false;
    std::string io_error;
    {
      py::gil_scoped_release nogil;
      std::lock_guard lock(mutex_);
      // A closed reader, or one that has reached the end, reports no record, which __next__ turns
      // into StopIteration.
      if (!splitter_) return std::nullopt;
      try {
        got = read_record(m);
      } catch (const qen::EInOutError& e) {
        // Only the message is kept; the OSError is raised once the lock and the nogil block are
        // gone.
        io_error = e.what();
        close_locked();
      } catch (...) {  // an exception of the Python file object's read()
        // Errors of the file object's read() or of its return type close the reader and travel on
        // unchanged.
        close_locked();
        throw;
      }
      // At the end the reader closes itself, so later calls return at once.
      if (!got) close_locked();
    }
    if (!io_error.empty()) {
      PyErr_SetString(PyExc_OSError, io_error.c_str());
      throw py::error_already_set();
    }
    if (!got) return std::nullopt;
    return m;
  }

  void close() {
    // close_locked may destroy a PyFileSource, whose destructor takes the GIL, so the GIL must be
    // free here.
    py::gil_scoped_release nogil;  // the Python file source takes the GIL to let go of its file object
    std::lock_guard lock(mutex_);
    close_locked();
  }

 private:
  // The next record of the file into m; false when none is left. Blank text after the last record is none.
  bool read_record(Molecule& m) {
    // Each record is parsed from its own TextFile; ResetText receives a copy of rec.text, so the
    // original can still be moved into m.source afterwards.
    qen::SdRecordText rec;
    for (;;) {
      if (!splitter_->next(rec)) return false;
      // In a shard that starts elsewhere, line numbers in reasons count from the record's own
      // first line.
      const long first_line = splitter_->lines_from_file_start() ? rec.line : 1;
      qen::TextFile in;
      in.ResetText(rec.text, first_line);
      bool ok = false;
      std::string broken;
      try {
        // props_ is shared by every record of the reader; m.items receives this record's items.
        ok = m.tab->ReadFromMDLSDFile(in, props_, m.items);
      } catch (const qen::EInOutError& e) {
        broken = e.what();
      }
      // A read that ends with nothing but blank text yields no molecule: the loop asks the
      // splitter again, which then reports the end.
      if (broken.empty() && m.tab->LastReadOutcome() == qen::roEndOfInput) continue;  // blank text at the end
      m.ok = ok;
      // An exception's message wins over the reader's own reason.
      m.error = ok ? std::string() : !broken.empty() ? broken : m.tab->ReadError();
      if (!broken.empty()) m.tab->Clear();  // a broken record leaves no structure
      // count_ grows only for records handed out, so blank text never takes an index.
      m.index = ++count_;
      m.offset = rec.offset;
      if (splitter_->lines_from_file_start()) m.line = rec.line;
      m.source = std::move(rec.text);
      return true;
    }
  }

  // The splitter was built over *stream_ and is released first, so it never outlives the stream it
  // was given.
  void close_locked() {
    splitter_.reset();
    stream_.reset();
    file_ = nullptr;
  }

  // Taken by next() and close(), always after the GIL has been released.
  std::mutex mutex_;  // guards everything below
  std::unique_ptr<qen::TStream> stream_;
  FileSource* file_ = nullptr;
  std::unique_ptr<qen::SdRecordSplitter> splitter_;
  qen::TProps props_;
  // The running 1-based index of records returned by this reader.
  int count_ = 0;
};

// The records of a CONTAB or CTABG text, each found by its header keyword.
std::vector<Molecule> read_cleartext(std::string body, bool ctabg) {
  // Runs wholly without the GIL, since nothing inside touches Python; each pass reads one block
  // into a new molecule until the input ends.
  std::vector<Molecule> out;
  py::gil_scoped_release nogil;
  qen::TextFile in;
  in.ResetText(std::move(body));
  while (!in.Eof()) {
    Molecule m;
    bool ok = false;
    std::string broken;
    try {
      ok = ctabg ? m.tab->ReadFromClearTextFileCTABG(in) : m.tab->ReadFromClearTextFile(in);
    } catch (const qen::EInOutError& e) {
      broken = e.what();
    }
    // End of input without an exception means no block header is left, and no empty molecule is
    // added.
    if (broken.empty() && m.tab->LastReadOutcome() == qen::roEndOfInput) break;  // no block header is left
    m.ok = ok;
    m.error = ok ? std::string() : !broken.empty() ? broken : m.tab->ReadError();
    // Indexes count from 1 in reading order.
    m.index = static_cast<int>(out.size()) + 1;
    out.push_back(std::move(m));
    if (!broken.empty()) break;  // the reading cannot go on after a broken block
  }
  return out;
}

}  // namespace

PYBIND11_MODULE(_qen, m) {
  // Runs once, at import.
  m.doc() = "QEN chemistry components: the compiled core of the qen package.";
  // The substructure search keeps no step trace unless asked for one.
  qen::TCTab::SetSubStrucTraceFile("");
#if QEN_PYTHON_DRAWING
  // Qt's application and bitmap back end are set up here, on the importing thread, before any
  // drawing call.
  ensure_gui();
#endif

  // ---- Formula ----
  py::class_<Formula>(m, "Formula", R"doc(A molecular formula: up to 20 entries of (atomic number, mass number, count).

Formula(text, strict=True) parses text such as "C6H12O6", "Ca(O H)2", "13C C5 H12" or "C2 D6 O"
(mass numbers before a symbol mark isotopes, D is deuterium, bracket groups multiply). Letters written
together are read as one symbol: "CH4" is the unknown symbol CH, so write "C H4" or "CH4" fails.
With strict=True (the default) text that cannot be read to its end raises ValueError saying where and why;
with strict=False the formula holds what was read before that point.)doc")
      .def(py::init([](const std::string& t, bool strict) { return parse_formula(t, strict); }), py::arg("text"),
           py::arg("strict") = true)
      .def_property_readonly("entries", &Formula::entries,
                             "List of (atomic number, mass number, count) in the order written or computed.")
      .def_property_readonly("compact", &Formula::compact,
                             "Text without blanks, count 1 omitted, isotopes prefixed by their mass number: 'C2H6O'.")
      .def_property_readonly("text", [](const Formula& f) { return f.text_form(0); },
                             "The formula control's text form: 'C2 H6 O'.")
      .def_property_readonly("text_isotopes", [](const Formula& f) { return f.text_form(1); },
                             "Text form with the mass number before every symbol: '12C2 1H6 16O'.")
      .def_property_readonly("nominal_mass", &Formula::nominal_mass, "Sum of mass number x count.")
      .def_property_readonly("exact_mass", &Formula::exact_mass,
                             "Monoisotopic mass: the exact mass of each element's reference isotope x count.")
      .def_property_readonly("average_weight", &Formula::average_weight, "Sum of average atomic weight x count.")
      .def("compare", &compare_formulas, py::arg("other"),
           "0 same formula, 1 this one contains the other and more, 2 the other contains this one and more, "
           "-1 each has atoms the other lacks, -2 one of them is empty.")
      .def("__len__", [](const Formula& f) { return f.rec.FLeng; }, "Number of entries.")
      // Any other type is unequal; entries hash as a tuple of tuples, so formulas serve as dict keys.
      .def("__eq__", [](const Formula& a, py::object b) {
        // Any object that is no Formula compares unequal rather than raising.
        return py::isinstance<Formula>(b) && a.rec == b.cast<const Formula&>().rec;
      }, py::is_operator())
      .def("__ne__", [](const Formula& a, py::object b) {
        // Written out as the exact negation of __eq__.
        return !(py::isinstance<Formula>(b) && a.rec == b.cast<const Formula&>().rec);
      }, py::is_operator())
      .def("__hash__", [](const Formula& f) {
        // Hashes the same (atomic number, mass number, count) triples that entries gives, as a
        // tuple of tuples.
        py::tuple entries(static_cast<std::size_t>(f.rec.FLeng));
        for (int k = 1; k <= f.rec.FLeng; ++k)
          entries[static_cast<std::size_t>(k - 1)] = py::make_tuple(f.rec.AtNum[k], f.rec.AtWgt[k], f.rec.AtCnt[k]);
        return py::hash(entries);
      })
      .def("__str__", &Formula::compact)
      .def("__repr__", [](const Formula& f) {
        // Text the constructor reads back into the same entries: blanks between entries, and where an entry
        // carries an isotope label every entry with its mass number and count ("12C1 2D1 35Cl3"), since
        // "C D Cl3" or "C 18O" could read otherwise.
        bool labelled = false;
        // An entry counts as labelled when its mass number is set and differs from its element's
        // IntAtWeight, say 13 for an element whose IntAtWeight is 12.
        for (int k = 1; k <= f.rec.FLeng; ++k)
          labelled |= f.rec.AtWgt[k] != 0 && f.rec.AtWgt[k] != qen::IntAtWeight(f.rec.AtNum[k]);
        // With a label every entry is written with its mass number and count; without one, the
        // plain form with blanks.
        return "Formula('" + qen::FormulaText(f.rec, labelled ? qen::ivAlways : qen::ivNone, labelled, " ") + "')";
      });

  // Bound directly; mass and tolerance checks, bounds errors and the release of the GIL all happen
  // inside find_formulas.
  m.def("find_formulas", &find_formulas, py::arg("mass"), py::arg("tolerance") = 0.05,
        py::arg("bounds") = "C0-40 H0-80 N0-10 O0-15", py::arg("exact") = false, py::arg("plausible") = false,
        py::arg("limit") = py::none(),
        R"doc(Every formula within bounds whose mass fits `mass`, as a list of Formula.

bounds: positions such as "C0-40 H0-80 13C0-6 D0-4 N10" (N10 means 0-10), searched in the order written,
the first position slowest, each counting down from its upper bound. exact=False compares nominal masses
(mass rounded); exact=True takes exact masses strictly within `tolerance`. plausible=True keeps formulas with
H + halogens <= 2C + N + 2. limit stops after that many matches. Bad bounds raise ValueError.)doc");

  // ---- element data ----
  m.def("_element", [](int z) {
    // A dict of the library's element data for atomic number z; the Python side builds on it.
    py::dict d;
    d["Z"] = z;
    d["symbol"] = qen::CElemSymb(z);
    d["name"] = qen::CElemName(z);
    d["nominal_mass"] = qen::IntAtWeight(z);
    d["exact_mass"] = qen::ExactAtWeight(z);
    d["average_weight"] = qen::ChemAtWeight(z);
    d["vdw_radius"] = qen::VDWRadius(z);
    int col = 0, row = 0;
    // PerSysCoord writes the periodic-table position into col and row.
    qen::PerSysCoord(z, col, row);
    d["column"] = col;
    d["row"] = row;
    d["outer_electrons"] = qen::NumOuterElectrons(z);
    d["short_config"] = qen::ShortElectronConfig(z);
    d["full_config"] = qen::FullElectronConfig(z);
    double k = 0, l = 0, mm = 0;
    // A negative result of GetEDXLines means the element has no lines, and edx becomes None.
    if (qen::GetEDXLines(z, k, l, mm) >= 0) d["edx"] = py::dict(py::arg("K") = k, py::arg("L") = l, py::arg("M") = mm);
    else d["edx"] = py::none();
    return d;
  });
  // Any other case of the symbol gives 0, as the docstring says.
  m.def("atomic_number", [](const std::string& s) { return qen::AtomicNumber(s); }, py::arg("symbol"),
        "Atomic number of an element symbol (exact case), 0 when no element has it.");
  m.def("edx_window", [](double lo, double hi) {
    qen::TDoubleArray e;
    qen::TIntArray z;
    // The arrays are filled and the returned count says how many entries to take from them; each
    // becomes an (energy, atomic number) pair.
    const int n = qen::GetEDXLines(lo, hi, e, z);
    std::vector<std::pair<double, int>> out;
    for (int i = 0; i < n; ++i) out.emplace_back(e[static_cast<std::size_t>(i)], z[static_cast<std::size_t>(i)]);
    return out;
  }, py::arg("low"), py::arg("high"), "EDX lines (energy in keV, atomic number) with low <= energy <= high, by energy.");

  // ---- CAS numbers and names ----
  m.def("check_cas", [](std::int32_t n) { return qen::CheckCASNr(n); }, py::arg("number"),
        "True when the CAS number (digits without hyphens, check digit last) has a right check digit.");
  // The number is formatted as it stands; its check digit is not tested here.
  m.def("format_cas", [](std::int32_t n) { return qen::FormatCASNr(n); }, py::arg("number"),
        "Text form of a CAS number: 7732185 -> '7732-18-5'.");
  // Returns the converter's success flag together with the number it wrote, leaving the reaction
  // to a failure to the caller.
  m.def("_parse_cas", [](const std::string& t) {
    std::int32_t n = 0;
    const bool ok = qen::ConvertStrToCASNr(t, n);
    return std::make_pair(ok, n);
  });
  // Both name functions return text that is decoded with replacement.
  m.def("compress_name", [](const std::string& s) { return text(qen::CompressChemName(s)); }, py::arg("name"),
        "Compresses a chemical name (lower case, common fragments replaced by one character each).");
  m.def("decompress_name", [](const std::string& s) { return text(qen::DeCompressChemName(s)); }, py::arg("text"),
        "Expands a name compressed by compress_name.");

  // ---- Atom and Molecule ----
  py::class_<Molecule>(m, "Molecule", R"doc(One chemical structure of at most 63 atoms, with what was read along with it.

Atoms are numbered from 1, as in structure files. A record read from a file keeps `ok`, `error`
(the reader's reason when ok is False), `index` (1-based in the file or shard), `offset` (byte position
of the record's first line in an SD file), `props` (the numeric SD data items) and `source` (the record's
text as it stood in the SD file). A molecule owns its data: it stays valid after its file is closed.)doc")
      .def(py::init<>(), "An empty structure.")
      .def_static("from_molblock", [](std::string t, bool strict) {
        // Reads through read_one: the text is parsed without the GIL, and strict decides whether a
        // rejected molfile raises.
        return read_one(std::move(t), [](qen::TCTab& tab, qen::TextFile& in) { return tab.ReadFromMDLMolFile(in); }, "molfile", strict);
      }, py::arg("text"), py::arg("strict") = true, "Reads a V2000 molfile text. When the reader rejects it: ValueError with the reader's reason, or with strict=False the structure as read with ok False (ValueError still when nothing was read).")
      .def_static("from_ctab", [](std::string t, bool strict) {
        return read_one(std::move(t), [](qen::TCTab& tab, qen::TextFile& in) { return tab.ReadFromMDLCTabFile(in); }, "CTab", strict);
      }, py::arg("text"), py::arg("strict") = true, "Reads an MDL CTab block (a molfile without its three header lines).")
      .def_static("from_sdf_record", [](std::string t, bool strict) {
        // props and items are local, captured by reference into the reader; only items are kept,
        // moved into the molecule once reading is done.
        qen::TProps props;
        qen::TSDItems items;
        Molecule mol = read_one(std::move(t), [&](qen::TCTab& tab, qen::TextFile& in) { return tab.ReadFromMDLSDFile(in, props, items); }, "SD record", strict);
        mol.items = std::move(items);
        return mol;
      }, py::arg("text"), py::arg("strict") = true, "Reads one SD record (a molfile with data items, up to '$$$$').")
      .def("to_molblock", [](const Molecule& mol, const std::string& program, const std::string& comment) {
        // The molfile is written into memory and decoded with replacement.
        return text(write_text([&](qen::TextFile& out) { mol.tab->WriteToMDLMolFile(out, "", program, 0, comment); }));
      }, py::arg("program") = "qen", py::arg("comment") = "", "The structure as a V2000 molfile text.")
      .def("to_ctab", [](const Molecule& mol) {
        return text(write_text([&](qen::TextFile& out) { mol.tab->WriteToMDLCTabFile(out); }));
      }, "The structure as an MDL CTab block.")
      .def("to_contab", [](const Molecule& mol) {
        return text(write_text([&](qen::TextFile& out) { mol.tab->WriteToClearTextFile(out); }));
      }, "The structure as a CONTAB block.")
      .def("to_molconnx", [](const Molecule& mol, int number) {
        return text(write_text([&](qen::TextFile& out) { mol.tab->WriteToMolConnXFile(number, out); }));
      }, py::arg("number") = 1, "The structure as a MolConnX connection table, `number` on its first line.")
      .def_static("from_smiles", [](const std::string& smiles, bool strict) {
        // The SMILES is parsed with the GIL held; with strict=False a failure returns the molecule
        // with ok False and the reader's reason.
        Molecule mol;
        mol.ok = mol.tab->ReadFromSMILES(smiles);
        mol.error = mol.tab->ReadError();
        if (!mol.ok && strict) throw py::value_error("SMILES: " + mol.error);
        return mol;
      }, py::arg("smiles"), py::arg("strict") = true,
         "The structure of a SMILES (text after a blank is its name). ValueError with the reason and its position "
         "when the SMILES is no SMILES or holds what a table cannot (with strict=False, an empty structure with ok "
         "False comes back instead). Aromatic atoms are stored in a Kekule form; stereo marks are dropped. No "
         "coordinates.")
      .def("to_smiles", [](const Molecule& mol, bool canonical) { return text(mol.tab->WriteToSMILES(canonical)); },
           py::arg("canonical") = true,
           "The structure as SMILES: canonical (one string for one structure, aromatic atoms in lowercase), or "
           "with canonical=False the table as it stands (atom order and bonds as stored).")
      .def("copy", &Molecule::copy, "An independent copy.")
      .def("__copy__", &Molecule::copy)
      .def("__deepcopy__", [](const Molecule& mol, py::object) { return mol.copy(); }, py::arg("memo"))
      .def("__len__", [](const Molecule& mol) { return mol.tab->NAtoms(); }, "Number of atoms.")
      .def_property("name", [](const Molecule& mol) { return text(mol.tab->StrucName()); },
                    [](Molecule& mol, const std::string& s) { mol.tab->SetStrucName(s); }, "The structure's name.")
      .def_property("cas", [](const Molecule& mol) -> py::object {
        // A stored CAS number of 0 reads as None.
        return mol.tab->BinCASNr() != 0 ? py::object(py::str(mol.tab->GetCASNr())) : py::object(py::none());
      }, [](Molecule& mol, py::object v) {
        // None stores 0, which the getter reports as no CAS number.
        if (v.is_none()) return mol.tab->SetBinCASNr(0);
        std::int32_t n = 0;
        if (py::isinstance<py::int_>(v)) {
          // Beyond what the table's field holds the number would be cut to its low bits: say so instead.
          const py::int_ i = v;
          // Compared as Python integers, so a huge or negative value is refused before any
          // conversion could cut it.
          if (i < py::int_(0) || i > py::int_(std::numeric_limits<std::int32_t>::max()))
            raise_value("CAS number " + py::str(v).cast<std::string>() + " is out of range: a structure holds 0.." +
                        std::to_string(std::numeric_limits<std::int32_t>::max()) + " (the digits without hyphens)");
          n = i.cast<std::int32_t>();
        } else if (!qen::ConvertStrToCASNr(v.cast<std::string>(), n)) raise_value("not a valid CAS number: " + v.cast<std::string>());
        // Both an integer and a text must pass the check-digit test before they are stored.
        if (!qen::CheckCASNr(n)) raise_value("not a valid CAS number: " + std::to_string(n));
        mol.tab->SetBinCASNr(n);
      }, "CAS registry number as text ('64-17-5'), None when the structure has none.")
      .def_readonly("ok", &Molecule::ok, "The reader's result: False when the record was not read cleanly.")
      .def_property_readonly("error", [](const Molecule& mol) -> py::object {
        // A molecule with ok True reports None even if error holds text.
        return mol.ok ? py::object(py::none()) : py::object(text(mol.error));
      }, "Why ok is False (the reader's reason), else None.")
      .def_readonly("index", &Molecule::index, "1-based index of the record in its file or shard; 0 when not read.")
      .def_readonly("offset", &Molecule::offset, "Byte position of the record's first line in its SD file, or None.")
      .def_readonly("line", &Molecule::line, "Line number of the record's first line in its SD file, when known.")
      .def_property_readonly("source", [](const Molecule& mol) -> py::object {
        // The same bytes the SD reader moved into source, returned unchanged.
        return mol.source ? py::object(py::bytes(*mol.source)) : py::object(py::none());
      }, "The record's bytes exactly as they stood in the SD file ('$$$$' line included), or None.")
      .def_property_readonly("props", &Molecule::props_dict,
                             "SD data items: name -> value, every item of the record (a whole number as int, another "
                             "number as float, anything else as its text, lines joined by newlines; a repeated name "
                             "keeps its first value).")
      .def_property_readonly("items", &Molecule::items_list,
                             "Every SD data item in file order as (name, text), repeated names included.")
      .def_property_readonly("bond_stereo", &Molecule::bond_stereo,
                             "Wedge and hash marks as (narrow end, wide end, code): 1 wedge, 6 hash, 4 either; "
                             "3 a double bond of either geometry.")
      .def_property_readonly("folded_hydrogens", [](const Molecule& mol) { return mol.tab->FoldedHydrogens(); },
                             "Hydrogens folded into their heavy atoms to fit the atom limit, 0 when none.")
      .def_property_readonly("_atom_rows", [](const Molecule& mol) {
        // One row per atom: number, element, mass number, charge, file coordinates, the (partner,
        // type) of every occupied slot and the hydrogen count from NrHAtoms.
        py::list out;
        const qen::TCTab& t = *mol.tab;
        for (int i = 1; i <= t.NAtoms(); ++i) {
          py::list nb;
          for (int j = 1; j <= qen::MaxConn; ++j)
            if (t.GetConnTo(i, j) != 0) nb.append(py::make_tuple(static_cast<int>(t.GetConnTo(i, j)), static_cast<int>(t.GetTypConn(i, j))));
          out.append(py::make_tuple(i, static_cast<int>(t.GetAtNum(i)), static_cast<int>(t.GetAtWeight(i)),
                                    static_cast<int>(t.GetCharge(i)), t.GetFileCoords(i, 1), t.GetFileCoords(i, 2),
                                    t.GetFileCoords(i, 3), nb, t.NrHAtoms(i)));
        }
        return out;
      })
      .def_property_readonly("bonds", &Molecule::bonds,
                             "Bonds as (first atom, second atom, type) with first < second; 1 single, 2 double, "
                             "3 triple, 4 aromatic. A bond counts when both of its atoms list it.")
      .def_property_readonly("charge", &Molecule::charge, "Sum of the formal charges.")
      .def_property_readonly("formula", [](const Molecule& mol) {
        // Unlike describe(), a structure the formula record cannot hold raises here.
        auto f = mol.formula_or_none();
        if (!f) raise_value(kFormulaError);
        return *f;
      }, "The structure's Formula, implicit hydrogens included; ValueError when a formula cannot hold it.")
      .def_property_readonly("hydrogens", [](const Molecule& mol) { return mol.hydrogens(mol.formula_or_none()); },
                             "All hydrogens, implicit and explicit.")
      .def_property_readonly("implicit_hydrogens", [](const Molecule& mol) { return mol.tab->CalcMissingH(); },
                             "Hydrogens the structure does not draw, from the usual valences.")
      .def_property_readonly("weight", [](const Molecule& mol) { return mol.tab->CalcChemMolWeight(); },
                             "Average molecular weight, implicit hydrogens included.")
      .def_property_readonly("exact_mass", [](const Molecule& mol) {
        // The formula, when there is one, gives the mass; otherwise the table sums its atoms with
        // the hydrogens counted.
        const auto f = mol.formula_or_none();
        return mol.exact_mass(f, mol.hydrogens(f));
      }, "Monoisotopic mass of the formula.")
      .def_property_readonly("coords_present", [](const Molecule& mol) { return mol.tab->GetCoordsPresent(); },
                             "Whether the structure has coordinates.")
      .def_property_readonly("rings", &Molecule::rings,
                             "The ring set: each ring as its atoms in ring order.")
      .def_property_readonly("ring_sizes", [](const Molecule& mol) {
        // Uses rings(), so the ring set is found anew on each access.
        std::vector<int> s;
        for (const auto& r : mol.rings()) s.push_back(static_cast<int>(r.size()));
        return s;
      }, "Sizes of the rings of the ring set, in ring-set order.")
      .def_property_readonly("rings_in_molecule", [](const Molecule& mol) { return mol.tab->RingsInMolecule(); },
                             "Number of rings from atoms and bonds (bonds - atoms + fragments).")
      .def_property_readonly("groups", &Molecule::groups,
                             "Counts of the 29 kinds of bonds, atoms and functional groups, by kind name.")
      .def("fragment_code", [](const Molecule& mol, int atom) {
        // Atom numbers outside 1..NAtoms raise IndexError before the table is asked.
        if (atom < 1 || atom > mol.tab->NAtoms()) throw py::index_error("no atom " + std::to_string(atom));
        std::int32_t outer = 0;
        const std::int32_t code = mol.tab->FragmentCode(atom, outer);
        return py::make_tuple(code, outer, qen::FragmentStr(code));
      }, py::arg("atom"), "Fragment code of an atom and its neighbours: (code, outer bonds, readable text).")
      .def("has_substructure", [](const Molecule& mol, const Molecule& pattern, bool bonds, bool aromatic) {
        // Only the yes or no of the search is needed, so the matched flags are thrown away.
        py::gil_scoped_release nogil;
        qen::AtFlagType matched{};
        return search(mol, pattern, bonds, aromatic, matched);
      }, py::arg("pattern"), py::arg("bonds") = false, py::arg("aromatic") = false,
         "True when pattern occurs in this structure. bonds=True also compares bond types; aromatic=True lets an "
         "aromatic bond (perceived in both structures) match an aromatic bond whatever Kekule form either holds, "
         "other bonds as with bonds=True.")
      .def("match", [](const Molecule& mol, const Molecule& pattern, bool bonds, bool aromatic) -> std::optional<std::vector<int>> {
        // The GIL is released only for the search; the atom list is built after it is back.
        qen::AtFlagType matched{};
        bool found = false;
        {
          py::gil_scoped_release nogil;
          found = search(mol, pattern, bonds, aromatic, matched);
        }
        if (!found) return std::nullopt;
        std::vector<int> atoms;
        // matched is indexed by atom number, so walking 1..NAtoms gives the atoms in ascending
        // order.
        for (int i = 1; i <= mol.tab->NAtoms(); ++i)
          if (matched[i] != 0) atoms.push_back(i);
        return atoms;
      }, py::arg("pattern"), py::arg("bonds") = false, py::arg("aromatic") = false,
         "The atoms of this structure that a match of pattern covers (ascending), or None when there is none.")
      .def_property_readonly("aromatic_rings", [](const Molecule& mol) {
        qen::AromaticityType aromaticity;
        // This form of PerceiveAromaticity finds its own ring set, while describe() passes the one
        // it has just found.
        return mol.tab->PerceiveAromaticity(aromaticity);
      }, "Number of rings of the ring set whose bonds are all aromatic (perceived, whatever the Kekule form).")
      .def_property_readonly("aromatic_bonds", [](const Molecule& mol) {
        // Filters bonds() by the perceived marks, so pairs keep bonds()'s first < second order.
        qen::AromaticityType a;
        mol.tab->PerceiveAromaticity(a);
        std::vector<std::pair<int, int>> out;
        for (const auto& [i, p, type] : mol.bonds())
          if (a.IsAromaticBond(i, p)) out.emplace_back(i, p);
        return out;
      }, "The perceived aromatic bonds as (first atom, second atom), first < second.")
      .def("compare", [](const Molecule& mol, const Molecule& other) { return mol.tab->CompareWith(*other.tab); },
           py::arg("other"), "0 when both structures hold the same data; otherwise one bit per kind of difference: "
           "1 atom count, 2 name, 4 coordinate unit, 8 CAS number, 16 elements, 32 mass numbers, 64 atom flags, "
           "128 topology bits, 256 charges, 512/1024/2048 x/y/z, 4096 bond partners, 8192 bond types.")
      .def_property_readonly("center", [](const Molecule& mol) {
        double x = 0, y = 0, z = 0;
        mol.tab->CalcMolCenter(x, y, z);
        return py::make_tuple(x, y, z);
      }, "Centre (x, y, z) of the atoms.")
      .def_property_readonly("extents", [](const Molecule& mol) {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0, cx = 0, cy = 0;
        // The size comes back as the function's result; the box and centre come through its out
        // parameters.
        const double r = mol.tab->CalcMolExtents(x0, y0, x1, y1, cx, cy);
        py::dict d;
        d["min_x"] = x0; d["min_y"] = y0; d["max_x"] = x1; d["max_y"] = y1; d["center_x"] = cx; d["center_y"] = cy;
        d["size"] = r;
        return d;
      }, "The drawing's box in the x-y plane: min_x, min_y, max_x, max_y, center_x, center_y and size.")
      .def("closest_atom", [](const Molecule& mol, double x, double y, double z) -> py::object {
        std::int32_t at = 0;
        double dist = 0;
        mol.tab->FindClosestAtom(x, y, z, at, dist);
        // An atom number of 0 means no atom was found, which becomes None.
        if (at == 0) return py::none();
        return py::make_tuple(at, dist);
      }, py::arg("x"), py::arg("y"), py::arg("z") = 0.0, "(atom, distance) of the atom nearest to a point, or None.")
      .def("rotate_principal_axes", [](Molecule& mol) { mol.tab->RotateWithPCA(); },
           "Turns the structure so that its principal axes lie along x, y and z.")
      .def("remove_hydrogens", [](Molecule& mol) { mol.tab->RemoveHydrogen(); }, "Deletes every hydrogen atom.")
      .def("inchi", [](const Molecule& mol) { return inchi_of(mol).inchi; },
           "The standard InChI, made by the IUPAC InChI library; ValueError with the library's reason when it "
           "makes none. Coordinates count only when they were read (E/Z and tetrahedral layers), never those of "
           "compute_2d_coords.")
      .def("inchikey", [](const Molecule& mol) { return inchi_of(mol).key; },
           "The standard InChIKey (27 characters); ValueError as inchi().")
      .def("inchi_warnings", [](const Molecule& mol) { return inchi_of(mol).message; },
           "The InChI library's warnings for this structure ('' when none); ValueError as inchi().")
      .def("compute_2d_coords", [](Molecule& mol, bool force) {
        py::gil_scoped_release nogil;
        // force lays the structure out always and reports whether it has atoms; otherwise
        // Ensure2DCoords decides and reports.
        if (force) {
          mol.tab->Compute2DCoords();
          return mol.tab->NAtoms() > 0;
        }
        return mol.tab->Ensure2DCoords();
      }, py::arg("force") = true,
           "Lays the structure out in the plane (CoordgenLibs: regular rings, cages, macrocycles, zigzag chains, "
           "pieces side by side), stored as a molfile's coordinates are read. force=False lays out only a "
           "structure that has none (all atoms on one point). Returns whether it laid the structure out.")
      .def("describe", &Molecule::describe,
           "Everything `qenchem info` says of the record, as a dict under the same keys.")
      .def(py::pickle(&pickle_state, &unpickle_state))
#if QEN_PYTHON_DRAWING
      .def("to_png", &to_png, py::arg("width") = 300, py::arg("height") = 200, py::arg("mode") = "hetero",
           py::arg("max_bond") = 0, py::arg("y_down") = false, py::arg("style") = "modern",
           py::arg("highlight") = py::none(), py::arg("transparent") = false,
           "The structure as PNG bytes, the same picture as `qenchem draw`. style 'modern': element colours, "
           "antialiased lines, the structure filling the picture; 'classic': the display control's own painting "
           "(frame and background included). mode: 'skeleton', 'hetero' (labels on atoms other than carbon), "
           "'all' or 'numbers'; y_down draws the table's y axis downwards, as stored. Modern only: highlight "
           "colours every match of a pattern Molecule, or the atoms listed (as match() gives them); transparent "
           "leaves the background clear. Classic only: max_bond limits the mean bond length in pixels (0: none).")
      .def("to_svg", &to_svg, py::arg("width") = 300, py::arg("height") = 200, py::arg("mode") = "hetero",
           py::arg("max_bond") = 0, py::arg("y_down") = false, py::arg("style") = "modern",
           py::arg("highlight") = py::none(), py::arg("transparent") = false,
           "The structure as an SVG document (labels as text, every name escaped). Arguments as to_png.")
      .def("_repr_png_", [](const Molecule& mol) { return to_png(mol, 300, 200, "hetero", 0, false, "modern", py::none(), false); },
           "The picture a notebook shows.")
      .def("_repr_svg_", [](const Molecule& mol) { return to_svg(mol, 300, 200, "hetero", 0, false, "modern", py::none(), false); },
           "The picture a notebook shows, as SVG.")
#endif
      .def("__repr__", [](const Molecule& mol) {
        // The index appears only for a molecule read from a file; the name is inserted as bytes
        // and decoded with replacement at the end.
        std::string s = "<qen.Molecule";
        if (mol.index) s += " #" + std::to_string(mol.index);
        s += " '" + mol.tab->StrucName() + "', " + std::to_string(mol.tab->NAtoms()) + " atoms";
        if (!mol.ok) s += ", not ok";
        return text(s + ">");
      });

  py::class_<SDReader>(m, "SDReader", R"doc(A lazy iterator over the records of an SD file (see read_sdf).

Each record is read when it is asked for, so memory stays constant whatever the file's size. A record the
reader rejects comes back with ok False and its reason in error, and the iteration goes on. Also a context
manager that closes the file.)doc")
      .def("__iter__", [](SDReader& r) -> SDReader& { return r; })
      .def("__next__", [](SDReader& r) {
        // The molecule is moved out of the optional into Python.
        auto m = r.next();
        if (!m) throw py::stop_iteration();
        return std::move(*m);
      })
      .def("close", &SDReader::close, "Closes the file; the iteration ends.")
      .def("__enter__", [](SDReader& r) -> SDReader& { return r; })
      .def("__exit__", [](SDReader& r, py::args) { r.close(); });

  // pybind11 takes ownership of the returned reader.
  m.def("read_sdf", [](py::object source, std::optional<std::pair<int, int>> shard) {
    return std::make_unique<SDReader>(std::move(source), shard);
  }, py::arg("source"), py::arg("shard") = py::none(), R"doc(The records of an SD file, one at a time.

source: a path (str or os.PathLike) or a file object opened for reading (bytes or text).
shard: (K, N) reads only the records that start in the K-th of N equal byte ranges of the file (a record
starts at the file's start or after a '$$$$' line); the N shards hold every record exactly once. A shard is
read by seeking, so it needs a path. In a shard that does not begin at the file's start, line numbers in
error reasons count from the record's first line, and `offset` names the record in the whole file.
Raises OSError (FileNotFoundError, ...) when the file cannot be opened.)doc");

  // Returns the first and last byte of shard k of n for a file of size bytes, as SDReader would
  // read it.
  m.def("_shard_range", [](std::int64_t size, int k, int n) {
    try {
      const auto r = qen::SdShardRange(size, k, n);
      return std::make_pair(r.first, r.last);
    } catch (const std::invalid_argument& e) {
      // raise_value never returns, so the lambda's result type comes from its one return.
      raise_value(e.what());
    }
  });
  // A molfile or CTab file read as the one record of its file.
  m.def("_read_molfile_text", [](std::string t, bool ctab, bool strict) {
    // The text is read as the only record of its file, hence index 1.
    Molecule mol = ctab ? read_one(std::move(t), [](qen::TCTab& tab, qen::TextFile& in) { return tab.ReadFromMDLCTabFile(in); }, "CTab", strict)
                        : read_one(std::move(t), [](qen::TCTab& tab, qen::TextFile& in) { return tab.ReadFromMDLMolFile(in); }, "molfile", strict);
    mol.index = 1;
    return mol;
  });
  // ctabg selects the CTABG reader; the reading stops at the first broken block.
  m.def("_read_cleartext", &read_cleartext);
  // The reason is prefixed with the caller's line number, and a given name replaces the one the
  // SMILES carried; index and line are whatever the caller passes.
  m.def("_smiles_record", [](const std::string& smiles, std::optional<std::string> name, int index, long line) {
    Molecule mol;
    mol.ok = mol.tab->ReadFromSMILES(smiles);
    mol.error = mol.ok ? std::string() : "line " + std::to_string(line) + ": " + mol.tab->ReadError();
    if (name) mol.tab->SetStrucName(*name);
    mol.index = index;
    mol.line = line;
    return mol;
  });
}
