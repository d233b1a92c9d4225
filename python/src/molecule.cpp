// The Molecule class: atoms, bonds, formula, masses, rings, groups, substructure search, geometry, InChI, 2-D
// layout, copies and pickling, each under the molecule's lock (qenpy.h). Reading and writing structure text is
// in reading.cpp, pictures in drawing.cpp.
#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <limits>

#include "cdata/QEN_CData.h"
#include "cstruct/QEN_describe.h"
#include "python/src/qenpy.h"

namespace qenpy {

// ---- errors and text ----

[[noreturn]] void raise_value(const std::string& why) { throw py::value_error(why); }

// When the failing call left errno at 0, ENOENT is used, so the OSError always carries a code; the
// error set by PyErr_SetFromErrnoWithFilename is handed to pybind11 by throwing error_already_set.
[[noreturn]] void raise_os_for(const std::string& path) {
  errno = errno ? errno : ENOENT;
  PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
  throw py::error_already_set();
}

// Same as raise_os_for, with a message of its own and no errno or file name.
[[noreturn]] void raise_os_error(const std::string& why) {
  PyErr_SetString(PyExc_OSError, why.c_str());
  throw py::error_already_set();
}

py::str text(const std::string& s) {
  // The "replace" handler turns invalid bytes into U+FFFD, so a NULL result can come only from
  // some other failure, whose Python error is rethrown.
  PyObject* o = PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "replace");
  if (!o) throw py::error_already_set();
  // reinterpret_steal takes over the new reference that PyUnicode_DecodeUTF8 returned, so it is
  // released exactly once.
  return py::reinterpret_steal<py::str>(o);
}

// ---- the molecule's lock ----

TableMutex::TableMutex() {
  // Writer preference is a glibc extension: a waiting writer blocks new readers, so a stream of
  // reads cannot starve a change. Being non-recursive, it also means a thread must not take a
  // second read lock while a writer waits, or it deadlocks.
  pthread_rwlockattr_t attr;
  pthread_rwlockattr_init(&attr);
  pthread_rwlockattr_setkind_np(&attr, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
  pthread_rwlock_init(&lock_, &attr);
  // The attribute object is needed only for init; the lock keeps its kind after the attribute is
  // destroyed.
  pthread_rwlockattr_destroy(&attr);
}
TableMutex::~TableMutex() { pthread_rwlock_destroy(&lock_); }
// These six members carry the names of the standard Lockable and SharedLockable requirements,
// which is why std::lock_guard can take a TableMutex.
void TableMutex::lock() { pthread_rwlock_wrlock(&lock_); }
bool TableMutex::try_lock() { return pthread_rwlock_trywrlock(&lock_) == 0; }
void TableMutex::unlock() { pthread_rwlock_unlock(&lock_); }
void TableMutex::lock_shared() { pthread_rwlock_rdlock(&lock_); }
bool TableMutex::try_lock_shared() { return pthread_rwlock_tryrdlock(&lock_) == 0; }
void TableMutex::unlock_shared() { pthread_rwlock_unlock(&lock_); }

// Alone is an exclusive lock. When one is taken for a change, the cached pattern aromaticity is
// dropped, with the cache mutex held after the table lock, so the next aromatic search perceives
// it again. The ring searches pass changes = false and keep the cache.
TableLock::TableLock(const Molecule& mol, Kind kind, bool changes) {
  take(mol.guard->table, kind);
  if (kind == Alone && changes) {
    std::lock_guard cache(mol.guard->cache);
    mol.guard->aromaticity.reset();
  }
}

// Both tables are taken shared, in address order, so two threads that lock (a, b) and (b, a)
// always take them in the same order. A molecule compared with itself is taken once, because a
// second read lock could hang behind a waiting writer.
TableLock::TableLock(const Molecule& a, const Molecule& b) {
  TableMutex* first = &a.guard->table;
  TableMutex* second = &b.guard->table;
  if (std::less<>()(second, first)) std::swap(first, second);
  take(*first, Shared);
  if (second != first) take(*second, Shared);
}

// The lock is first tried with the GIL held. Only when it is busy is the GIL released for a
// blocking wait, since the thread holding the lock may need the GIL to finish.
void TableLock::take(TableMutex& m, Kind kind) {
  const bool free = kind == Shared ? m.try_lock_shared() : m.try_lock();
  if (!free) {
    // Another thread holds the molecule; it may be waiting for the GIL, so wait without it.
    py::gil_scoped_release nogil;
    kind == Shared ? m.lock_shared() : m.lock();
  }
  // held_ records each lock with its kind, so the destructor knows which unlock to call.
  held_.emplace_back(&m, kind);
}

TableLock::~TableLock() {
  // Locks are released in the reverse of the order they were taken.
  for (auto it = held_.rbegin(); it != held_.rend(); ++it) it->second == Shared ? it->first->unlock_shared() : it->first->unlock();
}

// The pattern's aromaticity is perceived lazily, under the cache mutex. The returned shared_ptr
// keeps that object alive for a running search even if a later change resets guard->aromaticity.
std::shared_ptr<const qen::AromaticityType> pattern_aromaticity(const Molecule& pattern) {
  std::lock_guard cache(pattern.guard->cache);
  if (!pattern.guard->aromaticity) {
    auto a = std::make_shared<qen::AromaticityType>();
    pattern.tab->PerceiveAromaticity(*a);
    pattern.guard->aromaticity = std::move(a);
  }
  return pattern.guard->aromaticity;
}

Molecule Molecule::copy() const {
  // m starts as a default Molecule and its guard is not taken from this one, so the copy has its
  // own lock and an empty aromaticity cache; only the table and the read metadata are copied.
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

namespace {

using Lock = TableLock;

// Bonds listed at both of their atoms, each once, as (first atom, second atom, bond type), first < second.
std::vector<std::tuple<int, int, int>> bonds_of(const qen::TCTab& t) {
  std::vector<std::tuple<int, int, int>> out;
  const int n = t.NAtoms();
  // Each atom's connection slots 1 to MaxConn are scanned. p > i keeps a bond only at its
  // lower-numbered atom and skips empty slots, p <= n skips partners beyond the atom count, and
  // CheckConnect requires p to list i back. Example: for a 1-2 bond, it is kept at i = 1 and
  // skipped at i = 2.
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= qen::MaxConn; ++j) {
      const int p = t.GetConnTo(i, j);
      if (p > i && p <= n && t.CheckConnect(p, i) != 0) out.emplace_back(i, p, t.GetTypConn(i, j));
    }
  return out;
}

qen::StructDescription formula_part(const Molecule& mol) {
  qen::StructDescription d;
  Lock lock(mol, Lock::Shared);
  // DescribeFormula fills the formula-related fields of d; the caller reads hydrogens or
  // exact_mass from it after this lock is released.
  qen::DescribeFormula(*mol.tab, d);
  return d;
}

std::vector<std::vector<int>> rings_of(const Molecule& mol) {
  qen::RingListType list;
  {
    Lock lock(mol, Lock::Alone, false);  // the ring search marks atoms in the table's atom flags
    // The lock's block ends before the vectors are built, so Python conversion happens without the
    // table held.
    mol.tab->FindSSSR(list);
  }
  std::vector<std::vector<int>> out;
  // Rings and their atom lists are both indexed from 1.
  for (int r = 1; r <= list.NrOfRings; ++r) {
    std::vector<int> ring;
    for (int k = 1; k <= list.RList[r].RingSize; ++k) ring.push_back(list.RList[r].AtList[k]);
    out.push_back(std::move(ring));
  }
  return out;
}

py::dict groups_dict(const qen::FrgCounts& counts) {
  py::dict d;
  // Kinds are numbered from 0 to FrgTypeCount - 1; each kind's name becomes the key for its count.
  for (int k = 0; k < qen::FrgTypeCount; ++k) d[qen::FrgTypeName(k)] = counts[static_cast<std::size_t>(k)];
  return d;
}

// An item's value as RDKit's GetPropsAsDict gives it: an int for a whole number, a float for another decimal
// number (as the library tells numbers), else the text.
py::object item_value(const qen::StructDescription::Item& item) {
  // Items that are not numbers come back as text. For a number, blanks and tabs are trimmed; text
  // made only of digits and signs goes through PyLong_FromString, so large values do not overflow,
  // and anything else becomes the float item.value. Example: " 42 " gives int 42, and "4.20" gives
  // float 4.2.
  if (!item.number) return text(item.text);
  const auto first = item.text.find_first_not_of(" \t"), last = item.text.find_last_not_of(" \t");
  const std::string t = item.text.substr(first, last - first + 1);
  if (t.find_first_not_of("+-0123456789") == std::string::npos)
    return py::int_(py::reinterpret_steal<py::object>(PyLong_FromString(t.c_str(), nullptr, 10)));
  return py::float_(item.value);
}

// Every item by name; a repeated name keeps its first value, as qenchem info has it.
py::dict props_dict(const std::vector<qen::StructDescription::Item>& items) {
  py::dict d;
  // Names are decoded with text(), so a name that is not valid UTF-8 becomes a key with U+FFFD in
  // it instead of raising.
  for (const auto& item : items) d[text(item.name)] = item_value(item);
  return d;
}

// Everything `qenchem info` says of a record, under its keys: qen::DescribeStructure, as a dict.
py::dict describe(const Molecule& mol) {
  qen::StructDescription s;
  {
    Lock lock(mol, Lock::Alone, false);  // the ring search marks atoms in the table's atom flags
    // DescribeStructure runs under the exclusive lock without a cache reset, and the dict is built
    // only after the lock is released.
    qen::DescribeStructure(*mol.tab, qen::TProps{}, mol.items, s);
  }
  py::dict d;
  d["index"] = mol.index;
  d["ok"] = mol.ok;
  d["error"] = mol.ok ? py::object(py::none()) : py::object(text(mol.error));
  // offset is added only when the record has one; error is None for a good record, and cas is None
  // when the description has no CAS text.
  if (mol.offset) d["offset"] = *mol.offset;
  d["name"] = text(s.name);
  d["cas"] = s.cas.empty() ? py::object(py::none()) : py::object(py::str(s.cas));
  d["atoms"] = s.atoms;
  d["bonds"] = s.bonds;
  d["charge"] = s.charge;
  d["formula"] = s.formula;
  py::list entries;
  for (const auto& [z, m, c] : s.formula_entries) entries.append(py::make_tuple(z, m, c));
  d["formula_entries"] = entries;
  // formula_error appears only when the formula could not hold the structure, and its value is
  // kFormulaLimitText.
  if (!s.formula_ok) d["formula_error"] = qen::kFormulaLimitText;
  d["hydrogens"] = s.hydrogens;
  d["weight"] = s.weight;
  d["exact_mass"] = s.exact_mass;
  d["rings"] = s.rings;
  d["ring_sizes"] = s.ring_sizes;
  d["rings_in_molecule"] = s.rings_in_molecule;
  d["aromatic_rings"] = s.aromatic_rings;
  d["groups"] = groups_dict(s.groups);
  d["props"] = props_dict(s.items);
  d["coords"] = s.coords;
  d["folded_hydrogens"] = s.folded_hydrogens;
  return d;
}

// ---- substructure search ----

qen::SubstructureOptions search_options(const Molecule& pattern, bool bonds, bool aromatic,
                                        std::shared_ptr<const qen::AromaticityType>& keep) {
  qen::SubstructureOptions o;
  // An aromatic search always compares bonds as well.
  o.CompareBonds = bonds || aromatic;
  if (aromatic) {
    // keep holds the shared_ptr while o holds only the raw pointer, so the caller must keep keep
    // alive for as long as o is in use.
    keep = pattern_aromaticity(pattern);
    o.PatternAromaticity = keep.get();
  }
  return o;
}

// The first match in pattern order (entry i: the atom that pattern atom i + 1 lands on); nothing when none.
std::optional<std::vector<int>> first_match(const Molecule& mol, const Molecule& pattern, bool bonds, bool aromatic) {
  // Both structures are held shared for the whole search, so neither can change while it runs;
  // only the search itself runs without the GIL.
  Lock lock(mol, pattern);
  std::shared_ptr<const qen::AromaticityType> keep;
  const qen::SubstructureOptions o = search_options(pattern, bonds, aromatic, keep);
  std::vector<std::int32_t> mapping;
  bool found = false;
  {
    py::gil_scoped_release nogil;
    found = mol.tab->FindSubstructureMapping(*pattern.tab, o, mapping);
  }
  // The library's int32 atom numbers are copied into plain ints for Python; entry i belongs to
  // pattern atom i + 1.
  if (!found) return std::nullopt;
  return std::vector<int>(mapping.begin(), mapping.end());
}

std::vector<std::vector<int>> all_matches(const Molecule& mol, const Molecule& pattern, bool bonds, bool aromatic,
                                          bool unique, std::size_t max_matches) {
  // This is the same locking and options as first_match; unique and max_matches go to the library
  // unchanged, and a max_matches of 0 means no limit.
  Lock lock(mol, pattern);
  std::shared_ptr<const qen::AromaticityType> keep;
  const qen::SubstructureOptions o = search_options(pattern, bonds, aromatic, keep);
  std::vector<std::vector<std::int32_t>> found;
  {
    py::gil_scoped_release nogil;
    found = mol.tab->FindSubstructureMappings(*pattern.tab, o, unique, max_matches);
  }
  std::vector<std::vector<int>> out;
  for (const auto& f : found) out.emplace_back(f.begin(), f.end());
  return out;
}

// ---- pickling: the whole table and what was read with it, so molecules travel to other processes ----

// Version 3 adds the stated hydrogen counts and whether the coordinates were laid out; versions 1 and 2 load.
py::tuple pickle_state(const Molecule& mol) {
  // Gathered under the lock, made into Python objects after it (nothing of Python runs while it is held).
  using Atom = std::tuple<int, int, int, int, int, std::vector<int>, std::vector<int>, float, float, float, std::int32_t>;
  // Every atom keeps all MaxConn connection, bond type and stereo slots, empty ones included, so
  // slot positions come back the same when loaded.
  std::vector<Atom> atoms;
  std::vector<std::vector<int>> stereo;
  std::vector<std::optional<std::array<double, 3>>> read;
  std::vector<int> hcount;
  std::string name;
  std::int32_t cas = 0;
  int units = 0;
  bool coords = false, laid_out = false;
  qen::TCoordFrame f;
  {
    Lock lock(mol, Lock::Shared);
    const qen::TCTab& t = *mol.tab;
    for (int i = 1; i <= t.NAtoms(); ++i) {
      const qen::CTElem e = t.GetAtomEntries(i);
      std::vector<int> conn, typ, marks;
      for (int j = 1; j <= qen::MaxConn; ++j) {
        conn.push_back(e.ConnTo[j]);
        typ.push_back(e.TypConn[j]);
        marks.push_back(t.GetBondStereo(i, j));
      }
      atoms.emplace_back(e.AtNum, e.AtWeight, e.AtFlag, e.Attrib, e.Charge, std::move(conn), std::move(typ),
                         e.Coords[1], e.Coords[2], e.Coords[3], e.AtDispAtb);
      stereo.push_back(std::move(marks));
      // An atom without coordinates from a file gets an empty optional, which pickles as None.
      if (t.HasReadCoords(i)) read.push_back(std::array<double, 3>{t.GetFileCoords(i, 1), t.GetFileCoords(i, 2), t.GetFileCoords(i, 3)});
      else read.emplace_back();
      hcount.push_back(t.GetHCount(i));
    }
    name = t.StrucName();
    cas = t.BinCASNr();
    units = static_cast<int>(t.CoordUnits());
    coords = t.GetCoordsPresent();
    laid_out = t.CoordsLaidOut();
    f = t.FileCoordFrame();
  }
  // items and source are fields of the Molecule, not of the table, and are read after the table
  // lock is released.
  py::list items;
  for (const auto& it : mol.items) items.append(py::make_tuple(py::bytes(it.Name), py::bytes(it.Value)));
  py::object source = mol.source ? py::object(py::bytes(*mol.source)) : py::object(py::none());
  // The tuple is laid out as: 0 version, 1 name, 2 CAS, 3 units, 4 coords flag, 5 atoms, 6 items,
  // 7 ok, 8 error, 9 index, 10 offset, 11 line, 12 source, 13 stereo, 14 frame (x, y, z offset,
  // scale), 15 read coordinates, 16 hydrogen counts, 17 laid_out. That is 18 elements, the size
  // unpickle_state expects for version 3.
  return py::make_tuple(3, py::bytes(name), cas, units, coords, atoms, items, mol.ok, py::bytes(mol.error), mol.index,
                        mol.offset, mol.line, source, stereo, py::make_tuple(f.Offset[0], f.Offset[1], f.Offset[2], f.Scale),
                        read, hcount, laid_out);
}

Molecule unpickle_state(const py::tuple& s) {
  // The version must match the size: 13 elements for version 1, 16 for version 2 and 18 for
  // version 3; anything else raises RuntimeError through pybind11.
  const int version = s.size() >= 1 ? s[0].cast<int>() : 0;
  if (!((version == 1 && s.size() == 13) || (version == 2 && s.size() == 16) || (version == 3 && s.size() == 18)))
    throw std::runtime_error("not a pickled qen.Molecule");
  Molecule mol;
  qen::TCTab& t = *mol.tab;
  // AddAtom is called in pickled order, so atom numbers 1, 2 and so on match those saved.
  for (const auto& item : s[5].cast<py::list>()) {
    const auto a = item.cast<py::tuple>();
    qen::CTElem e;
    e.AtNum = a[0].cast<std::uint8_t>();
    e.AtWeight = a[1].cast<std::uint8_t>();
    e.AtFlag = a[2].cast<std::uint8_t>();
    e.Attrib = a[3].cast<std::uint8_t>();
    e.Charge = a[4].cast<std::int8_t>();
    const auto conn = a[5].cast<std::vector<int>>(), typ = a[6].cast<std::vector<int>>();
    // Only slots that exist both in MaxConn and in the pickled list are set; any others keep
    // CTElem's initial values.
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
  // Version 1 saved item values as floats; they come back as Python's text for the float, so 1.5
  // becomes "1.5".
  if (version == 1) {
    for (const auto& [k, v] : s[6].cast<std::vector<std::pair<std::string, double>>>())
      mol.items.push_back({k, py::str(py::float_(v)).cast<std::string>()});
  } else {
    for (const auto& [k, v] : s[6].cast<std::vector<std::pair<std::string, std::string>>>()) mol.items.push_back({k, v});
    // Stereo marks are set after every atom exists, because SetBondStereo is given the partner
    // atom from the slot's GetConnTo.
    const auto stereo = s[13].cast<std::vector<std::vector<int>>>();
    for (int i = 1; i <= t.NAtoms() && i <= static_cast<int>(stereo.size()); ++i)
      for (int j = 1; j <= qen::MaxConn && j <= static_cast<int>(stereo[static_cast<std::size_t>(i - 1)].size()); ++j)
        if (const int code = stereo[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)]; code != 0)
          t.SetBondStereo(i, t.GetConnTo(i, j), static_cast<std::uint8_t>(code));
    const auto f = s[14].cast<std::array<double, 4>>();
    t.SetFileCoordFrame(qen::TCoordFrame{{f[0], f[1], f[2]}, f[3]});
    const auto read = s[15].cast<py::list>();
    // A None entry leaves its atom without read coordinates.
    for (int i = 1; i <= t.NAtoms() && i <= static_cast<int>(read.size()); ++i)
      if (!read[static_cast<std::size_t>(i - 1)].is_none())
        t.SetFileCoords(i, read[static_cast<std::size_t>(i - 1)].cast<std::array<double, 3>>());
  }
  // Pickles from versions 1 and 2 carry no hydrogen counts or laid-out flag, so the table keeps
  // what a new table starts with.
  if (version >= 3) {
    const auto hcount = s[16].cast<std::vector<int>>();
    for (int i = 1; i <= t.NAtoms() && i <= static_cast<int>(hcount.size()); ++i)
      t.SetHCount(i, hcount[static_cast<std::size_t>(i - 1)]);
    t.SetCoordsLaidOut(s[17].cast<bool>());
  }
  mol.ok = s[7].cast<bool>();
  mol.error = s[8].cast<std::string>();
  mol.index = s[9].cast<int>();
  mol.offset = s[10].cast<std::optional<std::int64_t>>();
  mol.line = s[11].cast<std::optional<long>>();
  if (!s[12].is_none()) mol.source = s[12].cast<std::string>();
  return mol;
}

// A CAS number from an int or from text, checked; ValueError saying why it is none.
std::int32_t cas_number(const py::object& v) {
  // A Python bool is excluded because bool is a subclass of int, and True would otherwise become
  // the number 1.
  constexpr std::int32_t kLargest = std::numeric_limits<std::int32_t>::max();  // what the table's field holds
  if (py::isinstance<py::int_>(v) && !py::isinstance<py::bool_>(v)) {
    // Beyond what the table's field holds the number would be cut to its low bits: say so instead.
    const py::int_ n = v;
    // The range is checked on the Python int, so a value such as 2**31 gets this message instead
    // of a cast error; only then is the check digit tested.
    if (n < py::int_(0) || n > py::int_(kLargest))
      raise_value("CAS number " + py::str(v).cast<std::string>() + " is out of range: a structure holds 0.." +
                  std::to_string(kLargest) + " (the digits without hyphens)");
    const auto k = n.cast<std::int32_t>();
    if (!qen::CheckCASNr(k)) raise_value("not a valid CAS number: " + std::to_string(k));
    return k;
  }
  std::int32_t k = 0;
  // Any value that is neither int nor text fails in this cast with pybind11's cast error. Text
  // such as "64-17-5" must both convert and pass the check digit.
  const std::string s = v.cast<std::string>();
  if (!qen::ConvertStrToCASNr(s, k) || !qen::CheckCASNr(k)) raise_value("not a valid CAS number: " + s);
  return k;
}

// The InChI result of a structure, or ValueError with the library's reason.
qen::InChIResult inchi_of(const Molecule& mol) {
  qen::InChIResult r;
  {
    Lock lock(mol, Lock::Shared);
    py::gil_scoped_release nogil;
    // The InChI is computed under the shared lock with the GIL released; the ValueError is raised
    // only after both scopes have ended.
    r = mol.tab->CalcInChI();
  }
  if (!r.ok) throw py::value_error("no InChI: " + r.message);
  return r;
}

// A reading of the table under the molecule's shared lock: Read(const TCTab&) -> a C++ value, turned into a
// Python object after the lock is let go.
template <typename Read>
auto reading(Read read) {
  // read is captured by value. Its result is returned after the lock is released, and pybind11
  // converts it to Python after that.
  return [read](const Molecule& mol) {
    Lock lock(mol, Lock::Shared);
    return read(static_cast<const qen::TCTab&>(*mol.tab));
  };
}

// A change of the table under the molecule's lock, taken alone.
template <typename Change>
auto changing(Change change) {
  // Taking the exclusive lock with the default changes flag also drops the cached pattern
  // aromaticity.
  return [change](Molecule& mol) {
    Lock lock(mol, Lock::Alone);
    change(*mol.tab);
  };
}

}  // namespace

void bind_molecule(py::module_& m) {
  // This is the loader that __reduce__ names through the qen package; it also backs __setstate__.
  m.def("_molecule_from_state", &unpickle_state);
  py::class_<Molecule>(m, "Molecule", R"doc(One chemical structure of at most 63 atoms, with what was read along with it.

Atoms are numbered from 1, as in structure files. A record read from a file keeps `ok`, `error`
(the reader's reason when ok is False), `index` (1-based in the file or shard), `offset` (byte position
of the record's first line in an SD file), `props` and `items` (the SD data items) and `source` (the
record's text as it stood in the SD file). A molecule owns its data: it stays valid after its file is
closed. One molecule may be used from several threads: reading it (searching, drawing, describing) runs in
parallel, a change waits until no other thread is using it.)doc")
      .def(py::init<>(), "An empty structure.")
      .def("copy", [](const Molecule& mol) { Lock lock(mol, Lock::Shared); return mol.copy(); }, "An independent copy.")
      .def("__copy__", [](const Molecule& mol) { Lock lock(mol, Lock::Shared); return mol.copy(); })
      .def("__deepcopy__", [](const Molecule& mol, py::object) { Lock lock(mol, Lock::Shared); return mol.copy(); },
           py::arg("memo"))
      .def("__len__", reading([](const qen::TCTab& t) { return t.NAtoms(); }), "Number of atoms.")
      .def_property("name", [](const Molecule& mol) { return text(reading([](const qen::TCTab& t) { return t.StrucName(); })(mol)); },
                    [](Molecule& mol, const std::string& s) { changing([&](qen::TCTab& t) { t.SetStrucName(s); })(mol); },
                    "The structure's name.")
      .def_property("cas", [](const Molecule& mol) -> py::object {
        // A BinCASNr of 0 means the structure has no number, and GetCASNr's text is asked for only
        // otherwise.
        const std::string cas = reading([](const qen::TCTab& t) { return t.BinCASNr() != 0 ? t.GetCASNr() : std::string(); })(mol);
        return cas.empty() ? py::object(py::none()) : py::object(py::str(cas));
      }, [](Molecule& mol, const py::object& v) {
        // Setting None stores 0, which the getter reports as None.
        const std::int32_t n = v.is_none() ? 0 : cas_number(v);
        changing([n](qen::TCTab& t) { t.SetBinCASNr(n); })(mol);
      }, "CAS registry number as text ('64-17-5'), None when the structure has none. Set it as text, as an int "
         "of its digits (64175) or None; ValueError for a wrong check digit or a number no CAS field holds.")
      .def_readonly("ok", &Molecule::ok, "The reader's result: False when the record was not read cleanly.")
      .def_property_readonly("error", [](const Molecule& mol) -> py::object {
        return mol.ok ? py::object(py::none()) : py::object(text(mol.error));
      }, "Why ok is False (the reader's reason), else None.")
      .def_readonly("index", &Molecule::index, "1-based index of the record in its file or shard; 0 when not read.")
      .def_readonly("offset", &Molecule::offset,
                    "Byte position of the record's first line in its file (SD records; the lines of a shard of a "
                    "SMILES, CSV or TSV file), or None.")
      .def_readonly("line", &Molecule::line, "Line number of the record's first line in its file, when known.")
      .def_property_readonly("source", [](const Molecule& mol) -> py::object {
        return mol.source ? py::object(py::bytes(*mol.source)) : py::object(py::none());
      }, "The record's bytes exactly as they stood in the SD file ('$$$$' line included), or None.")
      .def_property_readonly("props", [](const Molecule& mol) {
        // The items live outside the table, so they are described here without the table lock.
        std::vector<qen::StructDescription::Item> items;
        qen::DescribeItems(mol.items, items);
        return props_dict(items);
      }, "SD data items: name -> value, every item of the record (a whole number as int, another number as float, "
         "anything else as its text, lines joined by newlines; a repeated name keeps its first value).")
      .def_property_readonly("items", [](const Molecule& mol) {
        py::list out;
        for (const auto& item : mol.items) out.append(py::make_tuple(text(item.Name), text(item.Value)));
        return out;
      }, "Every SD data item in file order as (name, text), repeated names included.")
      .def_property_readonly("bond_stereo", reading([](const qen::TCTab& t) {
        std::vector<std::tuple<int, int, int>> out;
        for (int i = 1; i <= t.NAtoms(); ++i)
          for (int j = 1; j <= qen::MaxConn; ++j)
            if (const int code = t.GetBondStereo(i, j); code != 0) out.emplace_back(i, t.GetConnTo(i, j), code);
        return out;
      }), "Wedge and hash marks as (narrow end, wide end, code): 1 wedge, 6 hash, 4 either; 3 a double bond of "
          "either geometry.")
      .def_property_readonly("folded_hydrogens", reading([](const qen::TCTab& t) { return t.FoldedHydrogens(); }),
                             "Hydrogens folded into their heavy atoms to fit the atom limit, 0 when none.")
      .def_property_readonly("_atom_rows", reading([](const qen::TCTab& t) {
        using Row = std::tuple<int, int, int, int, double, double, double, std::vector<std::pair<int, int>>, int>;
        // Each row holds: atom number, element, mass number, charge, file coordinates, (partner,
        // bond type) for each filled slot, and NrHAtoms. Unlike bonds, the partners are not
        // checked for a mutual listing.
        std::vector<Row> out;
        for (int i = 1; i <= t.NAtoms(); ++i) {
          std::vector<std::pair<int, int>> nb;
          for (int j = 1; j <= qen::MaxConn; ++j)
            if (t.GetConnTo(i, j) != 0) nb.emplace_back(t.GetConnTo(i, j), t.GetTypConn(i, j));
          out.emplace_back(i, t.GetAtNum(i), t.GetAtWeight(i), t.GetCharge(i), t.GetFileCoords(i, 1),
                           t.GetFileCoords(i, 2), t.GetFileCoords(i, 3), std::move(nb), t.NrHAtoms(i));
        }
        return out;
      }))
      .def_property_readonly("bonds", reading(bonds_of),
                             "Bonds as (first atom, second atom, type) with first < second; 1 single, 2 double, "
                             "3 triple, 4 aromatic. A bond counts when both of its atoms list it.")
      .def_property_readonly("charge", reading([](const qen::TCTab& t) {
        int c = 0;
        for (int i = 1; i <= t.NAtoms(); ++i) c += t.GetCharge(i);
        return c;
      }), "Sum of the formal charges.")
      .def_property_readonly("formula", [](const Molecule& mol) {
        Formula f;
        // The formula is computed under the shared lock, and a false return raises only after
        // reading has released that lock.
        if (!reading([&](const qen::TCTab& t) { return t.CalcMolecularFormula(f.rec); })(mol))
          raise_value(qen::kFormulaLimitText);
        return f;
      }, "The structure's Formula, implicit hydrogens included; ValueError when a formula cannot hold it.")
      .def_property_readonly("hydrogens", [](const Molecule& mol) { return formula_part(mol).hydrogens; },
                             "All hydrogens, implicit and explicit.")
      .def_property_readonly("implicit_hydrogens", reading([](const qen::TCTab& t) { return t.CalcMissingH(); }),
                             "Hydrogens the structure does not draw, from the usual valences or as stated.")
      .def_property_readonly("weight", reading([](const qen::TCTab& t) { return t.CalcChemMolWeight(); }),
                             "Average molecular weight, implicit hydrogens included.")
      .def_property_readonly("exact_mass", [](const Molecule& mol) { return formula_part(mol).exact_mass; },
                             "Monoisotopic mass of the formula (atom by atom when no formula holds the structure).")
      .def_property_readonly("coords_present", reading([](const qen::TCTab& t) { return t.GetCoordsPresent(); }),
                             "Whether the structure has coordinates.")
      .def_property_readonly("rings", &rings_of, "The ring set: each ring as its atoms in ring order.")
      .def_property_readonly("ring_sizes", [](const Molecule& mol) {
        std::vector<int> s;
        // Each call runs a new ring search through rings_of and takes only the sizes.
        for (const auto& r : rings_of(mol)) s.push_back(static_cast<int>(r.size()));
        return s;
      }, "Sizes of the rings of the ring set, in ring-set order.")
      .def_property_readonly("rings_in_molecule", reading([](const qen::TCTab& t) { return t.RingsInMolecule(); }),
                             "Number of rings from atoms and bonds (bonds - atoms + fragments).")
      .def_property_readonly("groups", [](const Molecule& mol) {
        return groups_dict(reading([](const qen::TCTab& t) { return t.FragmentCounts(); })(mol));
      }, "Counts of the 29 kinds of bonds, atoms and functional groups, by kind name.")
      .def("fragment_code", [](const Molecule& mol, int atom) {
        std::int32_t code = 0, outer = 0;
        {
          Lock lock(mol, Lock::Shared);
          // The range check runs under the same lock as FragmentCode, so the atom count cannot
          // change between the two; FragmentStr runs after the lock is released.
          if (atom < 1 || atom > mol.tab->NAtoms()) throw py::index_error("no atom " + std::to_string(atom));
          code = mol.tab->FragmentCode(atom, outer);
        }
        return py::make_tuple(code, outer, qen::FragmentStr(code));
      }, py::arg("atom"), "Fragment code of an atom and its neighbours: (code, outer bonds, readable text).")
      .def("has_substructure", [](const Molecule& mol, const Molecule& pattern, bool bonds, bool aromatic) {
        return first_match(mol, pattern, bonds, aromatic).has_value();
      }, py::arg("pattern"), py::arg("bonds") = false, py::arg("aromatic") = false,
         "True when pattern occurs in this structure. bonds=True also compares bond types; aromatic=True lets an "
         "aromatic bond (perceived in both structures) match an aromatic bond whatever Kekule form either holds, "
         "other bonds as with bonds=True. The pattern's aromaticity is perceived once, at its first aromatic "
         "search, and kept until the pattern changes.")
      .def("match", &first_match, py::arg("pattern"), py::arg("bonds") = false, py::arg("aromatic") = false,
           "Where pattern occurs, as a list in pattern order: entry i is the atom of this structure that pattern "
           "atom i + 1 lands on (the match has_substructure finds); None when there is none. Options as "
           "has_substructure.")
      .def("matches", &all_matches, py::arg("pattern"), py::arg("bonds") = false, py::arg("aromatic") = false,
           py::arg("unique") = true, py::arg("max_matches") = 1000,
           "Every match of pattern, each as match() gives it (atoms in pattern order). unique=True keeps one match "
           "per set of atoms (benzene in benzene once, not twelve times); max_matches stops the search after that "
           "many (0: no limit). Options as has_substructure.")
      .def_property_readonly("aromatic_rings", reading([](const qen::TCTab& t) {
        qen::AromaticityType aromaticity;
        // A new perception is made on each call; only patterns cache theirs.
        return t.PerceiveAromaticity(aromaticity);
      }), "Number of rings of the ring set whose bonds are all aromatic (perceived, whatever the Kekule form).")
      .def_property_readonly("aromatic_bonds", reading([](const qen::TCTab& t) {
        qen::AromaticityType a;
        t.PerceiveAromaticity(a);
        std::vector<std::pair<int, int>> out;
        // bonds_of gives each bond once, and only those perceived as aromatic are kept.
        for (const auto& [i, p, type] : bonds_of(t))
          if (a.IsAromaticBond(i, p)) out.emplace_back(i, p);
        return out;
      }), "The perceived aromatic bonds as (first atom, second atom), first < second.")
      .def("compare", [](const Molecule& mol, const Molecule& other) {
        // Both tables are held shared in address order, and comparing a molecule with itself takes
        // one lock.
        Lock lock(mol, other);
        return mol.tab->CompareWith(*other.tab);
      }, py::arg("other"), "0 when both structures hold the same data; otherwise one bit per kind of difference: "
           "1 atom count, 2 name, 4 coordinate unit, 8 CAS number, 16 elements, 32 mass numbers, 64 atom flags, "
           "128 topology bits, 256 charges, 512/1024/2048 x/y/z, 4096 bond partners, 8192 bond types.")
      .def_property_readonly("center", reading([](const qen::TCTab& t) {
        double x = 0, y = 0, z = 0;
        t.CalcMolCenter(x, y, z);
        return std::make_tuple(x, y, z);
      }), "Centre (x, y, z) of the atoms.")
      .def_property_readonly("extents", [](const Molecule& mol) {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0, cx = 0, cy = 0, r = 0;
        {
          Lock lock(mol, Lock::Shared);
          // The return value is reported as size; the dict is built after the lock is released.
          r = mol.tab->CalcMolExtents(x0, y0, x1, y1, cx, cy);
        }
        py::dict d;
        d["min_x"] = x0; d["min_y"] = y0; d["max_x"] = x1; d["max_y"] = y1; d["center_x"] = cx; d["center_y"] = cy;
        d["size"] = r;
        return d;
      }, "The drawing's box in the x-y plane: min_x, min_y, max_x, max_y, center_x, center_y and size.")
      .def("closest_atom", [](const Molecule& mol, double x, double y, double z) -> py::object {
        std::int32_t at = 0;
        double dist = 0;
        {
          Lock lock(mol, Lock::Shared);
          mol.tab->FindClosestAtom(x, y, z, at, dist);
        }
        // An atom number of 0 means no atom was found, as in an empty structure, and gives None.
        if (at == 0) return py::none();
        return py::make_tuple(at, dist);
      }, py::arg("x"), py::arg("y"), py::arg("z") = 0.0, "(atom, distance) of the atom nearest to a point, or None.")
      .def("rotate_principal_axes", changing([](qen::TCTab& t) { t.RotateWithPCA(); }),
           "Turns the structure so that its principal axes lie along x, y and z.")
      .def("remove_hydrogens", changing([](qen::TCTab& t) { t.RemoveHydrogen(); }), "Deletes every hydrogen atom.")
      .def("inchi", [](const Molecule& mol) { return inchi_of(mol).inchi; },
           "The standard InChI, made by the IUPAC InChI library; ValueError with the library's reason when it "
           "makes none. Coordinates count only when they were read (E/Z and tetrahedral layers), never those of "
           "compute_2d_coords.")
      .def("inchikey", [](const Molecule& mol) { return inchi_of(mol).key; },
           "The standard InChIKey (27 characters); ValueError as inchi().")
      .def("inchi_warnings", [](const Molecule& mol) { return inchi_of(mol).message; },
           "The InChI library's warnings for this structure ('' when none); ValueError as inchi().")
      .def("compute_2d_coords", [](Molecule& mol, bool force) {
        // The exclusive lock also resets the pattern cache; the layout runs without the GIL. With
        // force, the result is True for any non-empty structure; without it, Ensure2DCoords's own
        // answer is returned.
        Lock lock(mol, Lock::Alone);
        py::gil_scoped_release nogil;
        if (force) {
          mol.tab->Compute2DCoords();
          return mol.tab->NAtoms() > 0;
        }
        return mol.tab->Ensure2DCoords();
      }, py::arg("force") = true,
           "Lays the structure out in the plane (CoordgenLibs: regular rings, cages, macrocycles, zigzag chains, "
           "pieces side by side), stored as a molfile's coordinates are read. force=False lays out only a "
           "structure that has none (all atoms on one point). Returns whether it laid the structure out.")
      .def_property_readonly("coords_laid_out", reading([](const qen::TCTab& t) { return t.CoordsLaidOut(); }),
                             "True when the coordinates come from compute_2d_coords rather than from a file.")
      .def("describe", &describe, "Everything `qenchem info` says of the record, as a dict under the same keys.")
      // Pickled as (qen._molecule_from_state, (state,)) at every protocol: pybind11's own pickling aborted the
      // interpreter at protocols 0 and 1. (A compiled function cannot be pickled by name, so the package names
      // a Python one.) __setstate__ stays, so that pickles made that way still load.
      .def(py::pickle(&pickle_state, &unpickle_state))
      .def("__reduce__", [](const Molecule& mol) {
        // __reduce__ takes precedence over py::pickle's state methods. The qen module is imported
        // on each call so that pickle stores a Python-visible function name.
        return py::make_tuple(py::module_::import("qen").attr("_molecule_from_state"),
                              py::make_tuple(pickle_state(mol)));
      })
      .def("__repr__", [](const Molecule& mol) {
        std::string s = "<qen.Molecule";
        // An index of 0, meaning not read from a file, is left out.
        if (mol.index) s += " #" + std::to_string(mol.index);
        {
          Lock lock(mol, Lock::Shared);
          // Only the name and the atom count need the table lock; index and ok are read outside
          // it.
          s += " '" + mol.tab->StrucName() + "', " + std::to_string(mol.tab->NAtoms()) + " atoms";
        }
        if (!mol.ok) s += ", not ok";
        // text() keeps a name that is not valid UTF-8 from making repr raise.
        return text(s + ">");
      });
}

}  // namespace qenpy
