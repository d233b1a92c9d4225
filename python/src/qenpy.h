// The compiled part of the Python package `qen` (the module qen._qen), shared by its topic files: formulas
// (formula.cpp), element data, CAS numbers and names (elements.cpp), the Molecule class (molecule.cpp),
// structure files and text (reading.cpp), pictures (drawing.cpp); module.cpp puts them together. Each topic file
// binds its names with one bind_* function. The files are bindings: reading, describing, drawing and formula
// work are the library's (qen::StructureReader, qen::DescribeStructure, qen::render, cform's free functions).
// The package's __init__.py re-exports these names and adds the pure Python helpers; qen/dask.py maps work
// over shards on a Dask cluster.
//
// Molecules own their connection table: a record read from a file stays valid after the file is closed. The
// GIL is let go while records are read, substructures searched, pictures drawn, layouts computed and formulas
// searched by mass, so threads working in parallel run in parallel.
//
// Threads and one Molecule: every binding that touches a molecule's table holds the molecule's lock while it
// does, shared when it only reads the table (several threads may search, draw or describe one molecule at
// once), alone when it changes it. The lock is only ever waited for with the GIL let go (TableLock), so a
// thread holding the GIL never waits for a thread that waits for the GIL. Everything else of a molecule (ok,
// error, index, items, ...) is set when it is made and never changes.
#pragma once

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pthread.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "cform/QEN_cform.h"
#include "cstruct/QEN_cstruct.h"
#include "cstruct/QEN_sdrecords.h"

namespace qenpy {

namespace py = pybind11;

// ---- errors and text ----

[[noreturn]] void raise_value(const std::string& why);
//! OSError (FileNotFoundError, IsADirectoryError, ...) from errno for a path.
[[noreturn]] void raise_os_for(const std::string& path);
//! OSError with a reason of its own.
[[noreturn]] void raise_os_error(const std::string& why);
//! Text that may hold bytes that are not UTF-8 (a Latin-1 name): decoded with replacement, never an exception.
py::str text(const std::string& s);

// ---- formulas ----

struct Formula {
  qen::TFormulaRec rec;

  std::vector<std::tuple<int, int, int>> entries() const;
};

// ---- molecules ----

//! A readers-writer lock that lets a waiting writer in before readers that come after it: with the usual
//! reader preference, threads that keep searching or drawing a molecule would keep a change of it waiting for
//! as long as they go on. (No thread takes it shared twice: with a writer waiting, that would wait for
//! itself.)
class TableMutex {
 public:
  TableMutex();
  ~TableMutex();
  TableMutex(const TableMutex&) = delete;
  TableMutex& operator=(const TableMutex&) = delete;
  void lock();
  bool try_lock();
  void unlock();
  void lock_shared();
  bool try_lock_shared();
  void unlock_shared();

 private:
  pthread_rwlock_t lock_;
};

//! What guards one molecule's table, and the table's aromatic bonds as a search pattern: perceived at the
//! first aromatic search with this molecule as pattern, kept until the table changes.
struct MoleculeGuard {
  TableMutex table;
  std::mutex cache;  // guards aromaticity (searches holding the table shared may fill it at once)
  std::shared_ptr<const qen::AromaticityType> aromaticity;
};

struct Molecule {
  std::unique_ptr<qen::TCTab> tab = std::make_unique<qen::TCTab>(nullptr);
  qen::TSDItems items;  // every SD data item in file order, as text
  bool ok = true;
  std::string error;
  int index = 0;  // 0: not read from a file
  std::optional<std::int64_t> offset;
  std::optional<long> line;
  std::optional<std::string> source;  // the record as it stood in the SD file
  // Held in a pointer so that molecules move (pybind11 moves a returned molecule into its Python object); a
  // moved-from molecule is never used again.
  std::unique_ptr<MoleculeGuard> guard = std::make_unique<MoleculeGuard>();

  //! An independent copy (the caller holds the table shared).
  Molecule copy() const;
};

//! The molecule's lock, held for as long as this object lives: shared (Shared) or alone. Taken with the GIL
//! held; when the lock is not free at once, the GIL is let go while waiting. Two molecules are locked in
//! address order (once when they are one), so two threads locking the same pair never wait for each other.
//! Taking it alone also forgets the table's perceived aromaticity, since the caller is about to change it
//! (unless Changes is false: a ring search that only marks atom flags).
class TableLock {
 public:
  enum Kind : std::uint8_t { Shared, Alone };
  TableLock(const Molecule& mol, Kind kind, bool changes = true);
  TableLock(const Molecule& a, const Molecule& b);  // both shared
  TableLock(TableLock&&) = default;
  ~TableLock();

 private:
  void take(TableMutex& m, Kind kind);
  std::vector<std::pair<TableMutex*, Kind>> held_;
};

//! The aromatic bonds of a pattern, perceived once per pattern (the caller holds the pattern's table shared).
std::shared_ptr<const qen::AromaticityType> pattern_aromaticity(const Molecule& pattern);

// ---- binding, one function per topic, called in this order ----

void bind_formula(py::module_& m);
void bind_elements(py::module_& m);
void bind_molecule(py::module_& m);
void bind_reading(py::module_& m);
void bind_drawing(py::module_& m);

}  // namespace qenpy
