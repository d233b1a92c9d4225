// Structure files and text: the lazy reader of structure files (the library's StructureReader over a path, or
// over a Python file object holding an SD file), molecules from molfile, CTab, SD record and SMILES text, and the
// text writers.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "cstruct/QEN_structreader.h"
#include "host/QEN_textfile.h"
#include "python/src/qenpy.h"

namespace qenpy {

namespace {

// A path that cannot be opened raises the OSError that says why (FileNotFoundError, IsADirectoryError, ...),
// as Python's open() would.
void check_openable(const std::string& path) {
  // Cleared so that raise_os_for reads the errno this fopen leaves, not one left over from earlier
  // work.
  errno = 0;
  // The file is opened only to test it. On POSIX, fopen can succeed on a directory, so the fstat
  // check below is what tells a directory apart.
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) raise_os_for(path);
  struct stat st {};
  const bool dir = fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode);
  // Closed before any raise, so the handle is never left open on the error path.
  std::fclose(f);
  if (dir) {
    // With errno set to EISDIR, raise_os_for raises IsADirectoryError, as open() would for a
    // directory.
    errno = EISDIR;
    raise_os_for(path);
  }
}

// A Python object with read(n); text files give str, which is encoded as UTF-8. Called with the GIL let go
// around it, so each call takes the GIL for itself.
class PyFileSource : public qen::TStream {
 public:
  // Made in Reader's constructor with the GIL held; the reference is kept until the destructor or
  // close_locked drops it.
  explicit PyFileSource(py::object file) : file_(std::move(file)) {}
  // Runs from close_locked with the GIL let go. The reference is dropped here under a freshly
  // taken GIL, so the member's own destructor afterwards finds an empty object.
  ~PyFileSource() override {
    py::gil_scoped_acquire gil;
    file_ = py::object();
  }
  // Fills the buffer up to count bytes and returns fewer only at the end of the file. Example:
  // count 100 with 30 unread bytes pending copies those 30, then reads a new chunk and copies 70
  // of it.
  std::int64_t Read(void* buffer, std::int64_t count) override {
    py::gil_scoped_acquire gil;
    auto* out = static_cast<char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
      if (pending_.empty()) {
        // At most 65536 per call: bytes for a binary file, characters for a text file.
        py::object chunk = file_.attr("read")(py::int_(1 << 16));
        // pybind11 casts a str to its UTF-8 bytes and a bytes object to its raw bytes. Any other
        // result is a TypeError, which the reader's next() passes on after closing.
        if (py::isinstance<py::str>(chunk) || py::isinstance<py::bytes>(chunk) || py::isinstance<py::bytearray>(chunk))
          pending_ = chunk.cast<std::string>();
        else if (chunk.is_none()) pending_.clear();
        else throw py::type_error("read() of the file object returned neither bytes nor str");
        // A new chunk is read from its start.
        used_ = 0;
        // An empty chunk or None means end of file, so the loop ends with whatever was copied so
        // far.
        if (pending_.empty()) break;
      }
      // The copy is bounded both by the room left in the caller's buffer and by the bytes of the
      // chunk not yet used.
      const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count - done), pending_.size() - used_);
      std::memcpy(out + done, pending_.data() + used_, n);
      used_ += n;
      done += static_cast<std::int64_t>(n);
      // Once a chunk is used up, the next pass of the loop asks read() for another.
      if (used_ == pending_.size()) pending_.clear();
    }
    return done;
  }
  std::int64_t Write(const void*, std::int64_t) override { throw qen::EInOutError("read-only file"); }
  // Seeking always fails here. Reader refuses a shard with a file object before this point, so the
  // library is not asked to seek for a shard.
  std::int64_t Seek(std::int64_t, TSeekOrigin) override {
    throw qen::EInOutError("a Python file object is read from front to back; give a path to read a shard");
  }

 private:
  py::object file_;
  std::string pending_;
  std::size_t used_ = 0;
};

// Joins the library's format names with ", " (names a and b give "a, b") for error messages.
std::string format_names() {
  std::string s;
  for (const auto& n : qen::StructFormatNames()) s += (s.empty() ? "" : ", ") + n;
  return s;
}

// The library's reader made with the GIL let go; its failures as Python errors: a file that cannot be opened or
// read is an OSError, binary data, an unknown format, a missing SMILES column or a shard the file cannot give a
// ValueError.
template <typename Make>
std::unique_ptr<qen::StructureReader> make_reader(Make make, bool format_given) {
  // Failures are kept as text because no Python exception may be raised with the GIL let go. They
  // are raised below, once the GIL is held again.
  std::string value_error, os_error;
  std::unique_ptr<qen::StructureReader> reader;
  {
    py::gil_scoped_release nogil;
    try {
      reader = make();
    } catch (const qen::EStructFileError& e) {
      (e.Kind() == qen::EStructFileError::sfCannotOpen ? os_error : value_error) = e.what();
      // The format= hint is added only when the caller gave no format and the reason starts with
      // "cannot tell" (rfind at position 0 is a prefix test).
      if (e.Kind() == qen::EStructFileError::sfUnknownFormat && !format_given &&
          value_error.rfind("cannot tell", 0) == 0)
        value_error += "; give format= (" + format_names() + ")";
    } catch (const std::invalid_argument& e) {
      value_error = e.what();
    } catch (const qen::EInOutError& e) {
      os_error = e.what();
    }
  }
  // Each catch sets one string, so at most one of these two raises.
  if (!value_error.empty()) raise_value(value_error);
  if (!os_error.empty()) raise_os_error(os_error);
  // Reached only when make() returned without a caught exception.
  return reader;
}

// A molecule from the record the reader handed out.
void take_record(Molecule& m, qen::StructRecord& rec) {
  // Copies the record's result into the molecule. The items and text are moved out, so a reused
  // record starts its next read without them.
  m.ok = rec.ok;
  m.error = rec.error;
  m.items = std::move(rec.items);
  m.index = rec.index;
  // A negative offset or a line of 0 means unknown, and the optional then stays empty.
  if (rec.offset >= 0) m.offset = rec.offset;
  if (rec.line > 0) m.line = rec.line;
  if (!rec.text.empty()) m.source = std::move(rec.text);
}

// ---- the reader: a lazy iterator over the records of a structure file ----

// One reader may be used from several threads: next() and close() let the GIL go while they work, so they take
// the reader's lock, and a close() (or the with block's end) waits for a next() under way to finish. After a
// read error the reader is closed: the error is raised once and the iteration ends.
class Reader {
 public:
  // The format and shard are checked and stored first. The source then decides between a Python
  // file object and a path.
  Reader(py::object source, std::optional<std::string> format, std::optional<std::pair<int, int>> shard,
         std::string smiles_column = {}) {
    qen::StructReaderOptions o;
    if (format) {
      o.format = qen::StructFormatByName(*format);
      if (!o.format) raise_value("unknown format '" + *format + "' (" + format_names() + ")");
    }
    if (shard) {
      o.shard_k = shard->first;
      o.shard_n = shard->second;
    }
    o.smiles_column = std::move(smiles_column);
    // Any object with read() that is not a str is read as a file; everything else goes through
    // os.fspath, which raises TypeError for objects that are not paths.
    if (py::hasattr(source, "read") && !py::isinstance<py::str>(source)) {
      if (shard) throw py::type_error("a shard is read from a path, not from a file object");
      // The stream is made before the reader that reads from it. close_locked therefore drops the
      // reader first.
      stream_ = std::make_unique<PyFileSource>(source);
      reader_ = make_reader([&] { return std::make_unique<qen::StructureReader>(*stream_, o); }, o.format.has_value());
      return;
    }
    const std::string path = py::module_::import("os").attr("fspath")(source).cast<std::string>();
    // A missing or unreadable path raises its specific OSError subclass before the library is
    // asked to open it.
    check_openable(path);
    reader_ = make_reader([&] { return std::make_unique<qen::StructureReader>(path, o); }, o.format.has_value());
    // SD records of a regular file are cut from it with their text (a molecule's source and offset).
    std::error_code ec;
    // The first reader only learns the format (from format=, the extension or the content). For an
    // unsharded SD file that is a regular file, it is replaced by one that keeps each record's
    // text, opened again from the start.
    if (reader_->format() == qen::StructFormat::sdf && !shard && std::filesystem::is_regular_file(path, ec)) {
      o.format = qen::StructFormat::sdf;
      o.keep_text = true;
      reader_ = make_reader([&] { return std::make_unique<qen::StructureReader>(path, o); }, true);
    }
  }
  // Runs with the GIL held; close() lets it go before taking the reader's lock.
  ~Reader() { close(); }

  // Answers from format_ rather than reader_, because reader_ is gone once the reader is closed.
  std::string format() const { return qen::StructFormatName(format_); }

  // The molecule is made with the GIL held, before the GIL is let go below.
  std::optional<Molecule> next() {
    Molecule m;
    bool got = false;
    std::string io_error;
    {
      py::gil_scoped_release nogil;
      // The lock is taken only after the GIL is let go, so a thread waiting here never holds the
      // GIL that PyFileSource::Read inside the holder needs.
      std::lock_guard lock(mutex_);
      // A closed reader (after close(), the end, or an error) ends the iteration with no error.
      if (!reader_) return std::nullopt;
      try {
        // record_ is one buffer reused for every record; take_record moves its items and text out.
        got = reader_->next(*m.tab, record_);
      } catch (const qen::EInOutError& e) {
        io_error = e.what();
        // Closing here makes the error raise only this once; the next call finds no reader and
        // stops.
        close_locked();
      } catch (...) {  // an exception of the Python file object's read()
        close_locked();
        // Rethrown after closing. The lock is released and the GIL taken back as the scope
        // unwinds, so a Python error from read() reaches the caller intact.
        throw;
      }
      if (got) take_record(m, record_);
      else close_locked();
    }
    // Raised here, with the GIL held again.
    if (!io_error.empty()) raise_os_error(io_error);
    if (!got) return std::nullopt;
    return m;
  }

  void close() {
    // The GIL is let go before the lock is taken, for the same reason as in next(): a next() under
    // way may need the GIL while it holds the lock.
    py::gil_scoped_release nogil;  // the Python file source takes the GIL to let go of its file object
    std::lock_guard lock(mutex_);
    close_locked();
  }

  // Called once by open_reader, right after construction, while reader_ is still set.
  void remember_format() { format_ = reader_->format(); }

 private:
  void close_locked() {
    // The reader goes first, since it reads from the stream dropped next.
    reader_.reset();
    stream_.reset();
  }

  // Held with the GIL let go, never the other way round.
  std::mutex mutex_;                      // guards everything below
  std::unique_ptr<qen::TStream> stream_;  // a Python file object's bytes; outlives the reader
  std::unique_ptr<qen::StructureReader> reader_;
  qen::StructRecord record_;
  qen::StructFormat format_ = qen::StructFormat::sdf;
};

std::unique_ptr<Reader> open_reader(py::object source, std::optional<std::string> format,
                                    std::optional<std::pair<int, int>> shard, std::string smiles_column = {}) {
  // Made and then asked for its format straight away, so format stays available after a close.
  auto r = std::make_unique<Reader>(std::move(source), std::move(format), shard, std::move(smiles_column));
  r->remember_format();
  return r;
}

// The first structure of a text (or file) in one format. A rejected record raises ValueError with the reader's
// reason; one read with faults too when strict, else it comes back with ok False.
Molecule read_first(const char* what, qen::StructFormat format, bool strict, std::optional<std::string> body,
                    const std::string& path = {}) {
  // The format is always given, so format_given is true and no format= hint is added.
  qen::StructReaderOptions o;
  o.format = format;
  auto reader = make_reader([&] {
    // The body text is moved into the reader; with no body the path is read.
    return body ? std::make_unique<qen::StructureReader>(qen::StructureReader::FromText(std::move(*body), "", o))
                : std::make_unique<qen::StructureReader>(path, o);
  }, true);
  Molecule m;
  qen::StructRecord rec;
  bool got = false;
  std::string io_error;
  {
    py::gil_scoped_release nogil;
    try {
      // Only the first record is read; anything after it is ignored.
      got = reader->next(*m.tab, rec);
    } catch (const qen::EInOutError& e) {
      io_error = e.what();
    }
  }
  if (!io_error.empty()) raise_os_error(io_error);
  // No record at all is a ValueError, for a path as well as for text.
  if (!got) raise_value(std::string(what) + ": no structure in the text");
  // A faulty record is returned only when strict is off, the reader did not reject it, and it has
  // atoms. Example: strict=False with 5 atoms read gives ok False; the same with 0 atoms raises.
  if (!rec.ok && (strict || rec.rejected || m.tab->NAtoms() == 0))
    raise_value(std::string(what) + ": " + (rec.error.empty() ? "not readable" : rec.error));
  take_record(m, rec);
  // A molecule from text counts as not read from a file: index 0 and no line. read_molfile sets
  // index 1 afterwards.
  m.index = 0;
  m.line.reset();
  return m;
}

template <typename Write>
py::str write_text(const Molecule& mol, Write write) {
  qen::TextFile out;
  out.RewriteText();
  {
    // Shared, so several threads may write out one molecule at once. The lock is released before
    // the Python str is made.
    TableLock lock(mol, TableLock::Shared);
    write(*mol.tab, out);
  }
  // text() decodes with replacement, so a non-UTF-8 name never raises here.
  return text(out.Text());
}

}  // namespace

void bind_reading(py::module_& m) {
  // Borrows the Molecule class that bind_molecule registered; bind_molecule runs before
  // bind_reading.
  auto molecule = py::reinterpret_borrow<py::class_<Molecule>>(m.attr("Molecule"));
  molecule
      .def_static("from_molblock", [](std::string t, bool strict) {
        return read_first("molfile", qen::StructFormat::mol, strict, std::move(t));
      }, py::arg("text"), py::arg("strict") = true,
         "Reads a V2000 molfile text. When the reader rejects it: ValueError with the reader's reason, or with "
         "strict=False the structure as read with ok False (ValueError still when nothing was read).")
      .def_static("from_ctab", [](std::string t, bool strict) {
        return read_first("CTab", qen::StructFormat::ctab, strict, std::move(t));
      }, py::arg("text"), py::arg("strict") = true,
         "Reads an MDL CTab block (a molfile without its three header lines).")
      .def_static("from_sdf_record", [](std::string t, bool strict) {
        return read_first("SD record", qen::StructFormat::sdf, strict, std::move(t));
      }, py::arg("text"), py::arg("strict") = true, "Reads one SD record (a molfile with data items, up to '$$$$').")
      .def_static("from_smiles", [](const std::string& smiles, bool strict) {
        Molecule mol;
        // No TableLock is taken: the molecule is new and no other thread can see it yet.
        mol.ok = mol.tab->ReadFromSMILES(smiles);
        mol.error = mol.tab->ReadError();
        // With strict off, the molecule comes back with ok False and the reader's reason in error.
        if (!mol.ok && strict) throw py::value_error("SMILES: " + mol.error);
        return mol;
      }, py::arg("smiles"), py::arg("strict") = true,
         "The structure of a SMILES (text after a blank is its name). ValueError with the reason and its position "
         "when the SMILES is no SMILES or holds what a table cannot (with strict=False, an empty structure with ok "
         "False comes back instead). Aromatic atoms are stored in a Kekule form; stereo marks are dropped. No "
         "coordinates.")
      .def("to_smiles", [](const Molecule& mol, bool canonical) {
        std::string s;
        {
          // Held shared only while the SMILES is written; the decoding is done after release.
          TableLock lock(mol, TableLock::Shared);
          s = mol.tab->WriteToSMILES(canonical);
        }
        return text(s);
      }, py::arg("canonical") = true,
         "The structure as SMILES: canonical (one string for one structure, aromatic atoms in lowercase), or "
         "with canonical=False the table as it stands (atom order and bonds as stored).")
      .def("to_molblock", [](const Molecule& mol, const std::string& program, const std::string& comment) {
        return write_text(mol, [&](const qen::TCTab& t, qen::TextFile& out) { t.WriteToMDLMolFile(out, "", program, 0, comment); });
      }, py::arg("program") = "qen", py::arg("comment") = "", "The structure as a V2000 molfile text.")
      .def("to_ctab", [](const Molecule& mol) {
        return write_text(mol, [](const qen::TCTab& t, qen::TextFile& out) { t.WriteToMDLCTabFile(out); });
      }, "The structure as an MDL CTab block.")
      .def("to_contab", [](const Molecule& mol) {
        return write_text(mol, [](const qen::TCTab& t, qen::TextFile& out) { t.WriteToClearTextFile(out); });
      }, "The structure as a CONTAB block.")
      .def("to_molconnx", [](const Molecule& mol, int number) {
        return write_text(mol, [&](const qen::TCTab& t, qen::TextFile& out) { t.WriteToMolConnXFile(number, out); });
      }, py::arg("number") = 1, "The structure as a MolConnX connection table, `number` on its first line.");

  py::class_<Reader>(m, "Reader", R"doc(A lazy iterator over the records of a structure file (see read, read_sdf, read_smiles).

Each record is read when it is asked for, so memory stays constant whatever the file's size. A record the
reader rejects comes back with ok False and its reason in error, and the iteration goes on. A file that
cannot be read raises OSError once; the reader is then closed. Also a context manager that closes the file.
One reader may be shared by threads: each record goes to one of them, and close() waits for a record being
read to be finished.)doc")
      .def("__iter__", [](Reader& r) -> Reader& { return r; })
      .def("__next__", [](Reader& r) {
        // next() gives an empty optional at the end, which becomes StopIteration; a record is
        // moved into its Python object.
        auto m = r.next();
        if (!m) throw py::stop_iteration();
        return std::move(*m);
      })
      .def_property_readonly("format", &Reader::format,
                             "The file's format as the reader told it: mol, ctab, sdf, contab, ctabg, smiles, csv or tsv.")
      .def("close", &Reader::close, "Closes the file; the iteration ends.")
      .def("__enter__", [](Reader& r) -> Reader& { return r; })
      .def("__exit__", [](Reader& r, const py::args&) { r.close(); });

  m.def("read_sdf", [](py::object source, std::optional<std::pair<int, int>> shard) {
    // The format is fixed to sdf, so neither the extension nor the content is consulted.
    return open_reader(std::move(source), "sdf", shard);
  }, py::arg("source"), py::arg("shard") = py::none(), R"doc(The records of an SD file, one at a time.

source: a path (str or os.PathLike) or a file object opened for reading (bytes or text).
shard: (K, N) reads only the records that start in the K-th of N equal byte ranges of the file (a record
starts at the file's start or after a '$$$$' line); the N shards hold every record exactly once. A shard is
read by seeking, so it needs a path. In a shard that does not begin at the file's start, line numbers in
error reasons count from the record's first line, and `offset` names the record in the whole file.
Raises OSError (FileNotFoundError, ...) when the file cannot be opened, ValueError when it holds binary data.)doc");

  m.def("read", [](py::object path, std::optional<std::string> format, std::optional<std::pair<int, int>> shard) {
    return open_reader(std::move(path), std::move(format), shard);
  }, py::arg("path"), py::arg("format") = py::none(), py::arg("shard") = py::none(),
     R"doc(The records of any structure file the library reads: molfile, CTab, SD, CONTAB, CTABG, SMILES, CSV or TSV.

The format is `format` (mol, ctab, sdf, contab, ctabg, smiles, csv, tsv), else told by the extension, else by
the content, as qenchem tells it. Every format is read lazily, record by record; a record the reader rejects
comes back with ok False and the reading goes on. shard: (K, N) of an SD, SMILES, CSV or TSV file, as read_sdf
and read_smiles take it. OSError when the file cannot be read, ValueError when its format cannot be told.)doc");

  m.def("read_smiles", [](py::object path, std::optional<std::string> smiles_column,
                          std::optional<std::pair<int, int>> shard) {
    // The extension picks the format: "data.csv" is read as csv and "data.tsv" as tsv; every other
    // name (for example "x.smi" or "x.txt") is read as smiles.
    const std::string name = py::module_::import("os").attr("fspath")(path).cast<std::string>();
    const auto by_ext = qen::StructFormatByExtension(name);
    const bool table = by_ext == qen::StructFormat::csv || by_ext == qen::StructFormat::tsv;
    // An absent smiles_column is passed on as an empty string.
    return open_reader(std::move(path), table ? qen::StructFormatName(*by_ext) : "smiles", shard,
                       smiles_column.value_or(""));
  }, py::arg("path"), py::arg("smiles_column") = py::none(), py::arg("shard") = py::none(),
     R"doc(The structures of a SMILES file, lazily, one a line.

A .smi or .smiles file (or any other but .csv and .tsv) holds a SMILES a line, then optional blanks and a
name. A .csv or .tsv file has a header row with a ``smiles`` column (any letter case, or the column named by
`smiles_column`) and optionally a ``name`` or ``id`` column for the name. Blank lines are skipped. A line the
reader rejects comes back as a structure with ok False and the reason, its line number in it, and the
reading goes on. shard: (K, N) reads the lines that start in the K-th of N equal byte ranges (line numbers
stay those of the file, `offset` is the line's byte position). OSError when the file cannot be read,
ValueError when a CSV header has no SMILES column.)doc");

  m.def("read_molfile", [](py::object path, bool strict) {
    const std::string name = py::module_::import("os").attr("fspath")(path).cast<std::string>();
    // Tested first so that a missing file or a directory raises the OSError that names it.
    check_openable(name);
    Molecule mol = read_first("molfile", qen::StructFormat::mol, strict, std::nullopt, name);
    // Set after read_first, which always leaves index 0: the molecule is the file's first record.
    mol.index = 1;
    return mol;
  }, py::arg("path"), py::arg("strict") = true,
     "The structure of a V2000 molfile. ValueError with the reader's reason when the reader rejects it (with "
     "strict=False, the structure as read comes back with ok False instead); OSError when it cannot be read.");

  m.def("_shard_range", [](std::int64_t size, int k, int n) {
    try {
      // Exposes the byte bounds of shard k of n for a file of the given size as a (first, last)
      // pair.
      const auto r = qen::SdShardRange(size, k, n);
      return std::make_pair(r.first, r.last);
    } catch (const std::invalid_argument& e) {
      // raise_value never returns, so the lambda's only return type stays the pair.
      raise_value(e.what());
    }
  });
}

}  // namespace qenpy
