// Shared by the fuzz targets and the fuzz regression test: run a reader on arbitrary bytes and check what it
// left in the table. A broken promise aborts, so that libFuzzer (or the test) reports the input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "cstruct/QEN_cstruct.h"
#include "host/QEN_textfile.h"

namespace fuzz {

[[noreturn]] inline void broken(const char* what) {
  std::fprintf(stderr, "fuzz: broken promise: %s\n", what);
  std::abort();
}
inline void expect(bool ok, const char* what) {
  if (!ok) broken(what);
}

//! What every reader promises about the table it leaves: atoms within 0..63, elements within 0..103, every
//! partner an atom of the table (or, for a read that breaks off, a slot of it) and never the atom itself,
//! every listed bond of type 1..4, no partner listed twice, finite coordinates.
inline void check_table(const qen::TCTab& tab, bool partners_within_n) {
  const int n = tab.NAtoms();
  expect(n >= 0 && n <= qen::MaxAtoms, "atom count outside 0..63");
  for (int i = 1; i <= n; ++i) {
    expect(tab.GetAtNum(i) <= 103, "atomic number above 103");
    for (int d = 1; d <= 3; ++d) {
      const float c = tab.GetCoords(i, d);
      expect(c == c && c - c == 0.0f, "coordinate not finite");
    }
    for (int j = 1; j <= qen::MaxConn; ++j) {
      const int p = tab.GetConnTo(i, j), t = tab.GetTypConn(i, j);
      if (p == 0) continue;
      expect(p != i, "atom bonded to itself");
      expect(p <= (partners_within_n ? n : qen::MaxAtoms), "partner outside the table");
      expect(t >= 1 && t <= 4, "bond type outside 1..4");
      for (int k = 1; k < j; ++k) expect(tab.GetConnTo(i, k) != p, "partner listed twice");
    }
  }
}

//! After a clean MDL read every bond is listed at both atoms with one type.
inline void check_symmetric(const qen::TCTab& tab) {
  for (int i = 1; i <= tab.NAtoms(); ++i)
    for (int j = 1; j <= qen::MaxConn; ++j) {
      const int p = tab.GetConnTo(i, j);
      if (p != 0) expect(tab.CheckConnect(p, i) == tab.GetTypConn(i, j), "bond listed at one end only");
    }
}

//! True when reading the table's coordinates again leaves them as they are. The normalisation takes its scale
//! from the x and y extents (800 and 600); when rounding has squeezed both below a unit, or the 32767 cap
//! came from the other axes, a second reading rescales, and the coordinates keep only their proportions.
inline bool normalised_fixed_point(const qen::TCTab& tab) {
  float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  for (int i = 1; i <= tab.NAtoms(); ++i)
    for (int d = 0; d < 3; ++d) {
      const float c = tab.GetCoords(i, d + 1);
      if (i == 1 || c < lo[d]) lo[d] = c;
      if (i == 1 || c > hi[d]) hi[d] = c;
    }
  const float ex = hi[0] - lo[0], ey = hi[1] - lo[1], ez = hi[2] - lo[2];
  if (ex == 0 && ey == 0) return ez == 0;
  return (ex > 0 && ex <= 800) || (ey > 0 && ey <= 600);
}

//! Same atoms (everything but the display attributes and flags) and the same bonds in any slot order.
inline bool same_structure(const qen::TCTab& a, const qen::TCTab& b, bool coords) {
  if (a.NAtoms() != b.NAtoms()) return false;
  for (int i = 1; i <= a.NAtoms(); ++i) {
    if (a.GetAtNum(i) != b.GetAtNum(i) || a.GetAtWeight(i) != b.GetAtWeight(i) || a.GetCharge(i) != b.GetCharge(i))
      return false;
    if (a.GetNBonds(i) != b.GetNBonds(i)) return false;
    for (int j = 1; j <= qen::MaxConn; ++j) {
      const int p = a.GetConnTo(i, j);
      if (p != 0 && b.CheckConnect(i, p) != a.GetTypConn(i, j)) return false;
    }
    if (coords)
      for (int d = 1; d <= 3; ++d)
        if (a.GetCoords(i, d) != b.GetCoords(i, d)) return false;
  }
  return true;
}

//! Whole-table equality of two reads of the same text (file and stream variants).
inline bool identical(const qen::TCTab& a, const qen::TCTab& b) {
  if (a.NAtoms() != b.NAtoms() || a.StrucName() != b.StrucName() || a.BinCASNr() != b.BinCASNr()) return false;
  for (int i = 1; i <= qen::MaxAtoms; ++i) {
    // Slots above N are compared too: a read must leave them empty in both variants.
    qen::CTElem x = a.GetAtomEntries(i), y = b.GetAtomEntries(i);
    if (!(x == y)) return false;
  }
  return true;
}

inline qen::TextFile text_file(const std::string& text) {
  qen::TextFile f;
  f.ResetText(text);
  return f;
}

//! Skips to the line after the next "$$$$", as a caller does after a record that raised EInOutError.
inline void skip_record(qen::TextFile& f) {
  while (!f.Eof()) {
    std::string line = f.ReadLn();
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    std::size_t k = 0;
    while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) ++k;
    if (line.compare(k, std::string::npos, "$$$$") == 0) return;
  }
}

//! Molfile or CTab reader, file and stream variants: identical tables, sound tables, and a clean read
//! written and read back gives the same structure.
inline void run_mdl(const std::string& text, bool molfile) {
  qen::TCTab by_file(nullptr), by_stream(nullptr);
  bool r_file = false, r_stream = false;
  bool thrown_file = false, thrown_stream = false;
  try {
    qen::TextFile f = text_file(text);
    r_file = molfile ? by_file.ReadFromMDLMolFile(f) : by_file.ReadFromMDLCTabFile(f);
  } catch (const qen::EInOutError&) {
    thrown_file = true;
  }
  try {
    qen::TMemoryStream s(text);
    r_stream = molfile ? by_stream.ReadFromMDLMolStream(s) : by_stream.ReadFromMDLCTabStream(s);
  } catch (const qen::EInOutError&) {
    thrown_stream = true;
  }
  expect(thrown_file == thrown_stream && r_file == r_stream, "file and stream readers disagree on the result");
  expect(identical(by_file, by_stream), "file and stream readers give different tables");
  expect(r_file == by_file.ReadError().empty(), "result and reason disagree");
  check_table(by_file, true);
  if (!r_file) return;
  check_symmetric(by_file);
  qen::TextFile out;
  out.RewriteText();
  if (molfile) by_file.WriteToMDLMolFile(out, "QN", "fuzz", 0, "");
  else by_file.WriteToMDLCTabFile(out);
  qen::TCTab back(nullptr);
  qen::TextFile in = text_file(out.Text());
  const bool again = molfile ? back.ReadFromMDLMolFile(in) : back.ReadFromMDLCTabFile(in);
  expect(again, "a clean table written as MDL does not read back cleanly");
  expect(same_structure(by_file, back, normalised_fixed_point(by_file)), "MDL round trip changes the structure");
  if (molfile) expect(back.StrucName() == by_file.StrucName(), "MDL round trip changes the name");
}

//! SD reader over every record, going on after records that raise EInOutError.
inline void run_sdf(const std::string& text) {
  qen::TCTab tab(nullptr);
  qen::TProps props;
  qen::TextFile f = text_file(text);
  for (int calls = 0; !f.Eof(); ++calls) {
    expect(calls < 1000000, "SD reader does not advance");
    const long before = f.LineNo();
    try {
      const bool r = tab.ReadFromMDLSDFile(f, props);
      if (r) check_symmetric(tab);
    } catch (const qen::EInOutError&) {
      skip_record(f);
    }
    expect(f.LineNo() > before || f.Eof(), "SD reader consumed nothing");
    check_table(tab, true);
    for (const auto& p : props) expect(p.ID.size() <= 15 && p.Par == p.Par, "bad data item");
  }
}

//! CONTAB or CTABG reader over every block; a clean CONTAB block written and read back is the same table.
inline void run_cleartext(const std::string& text, bool ctabg) {
  qen::TCTab tab(nullptr);
  qen::TextFile f = text_file(text);
  for (int calls = 0; !f.Eof(); ++calls) {
    expect(calls < 1000000, "plain-text reader does not advance");
    bool r = false;
    try {
      r = ctabg ? tab.ReadFromClearTextFileCTABG(f) : tab.ReadFromClearTextFile(f);
    } catch (const qen::EInOutError&) {
      continue;
    }
    check_table(tab, false);
    if (!r) continue;
    qen::TextFile out;
    out.RewriteText();
    tab.WriteToClearTextFile(out);
    qen::TCTab back(nullptr);
    qen::TextFile in = text_file(out.Text());
    expect(back.ReadFromClearTextFile(in), "a clean table written as CONTAB does not read back cleanly");
    expect(same_structure(tab, back, true) && back.StrucName() == tab.StrucName(), "CONTAB round trip changes the table");
    for (int i = 1; i <= tab.NAtoms(); ++i) expect(back.GetAttrib(i) == tab.GetAttrib(i), "CONTAB round trip changes Attrib");
    out.RewriteText();
    tab.WriteToMolConnXFile(1, out);
  }
}

//! One SMILES: a refused read leaves the table empty with a reason; a clean read leaves a sound table whose
//! canonical SMILES reads back into the same formula and the same canonical SMILES, as its plain SMILES does.
inline void run_one_smiles(const std::string& text) {
  qen::TCTab tab(nullptr);
  const bool ok = tab.ReadFromSMILES(text);
  expect(ok == tab.ReadError().empty(), "result and reason disagree");
  check_table(tab, true);
  if (!ok) {
    expect(tab.NAtoms() == 0, "a refused SMILES left atoms in the table");
    return;
  }
  check_symmetric(tab);
  qen::TFormulaRec formula;
  const bool has_formula = tab.CalcMolecularFormula(formula);
  const std::string canonical = tab.WriteToSMILES(true);
  for (bool canon : {true, false}) {
    const std::string written = canon ? canonical : tab.WriteToSMILES(false);
    qen::TCTab back(nullptr);
    expect(back.ReadFromSMILES(written), "a written SMILES does not read back");
    expect(back.NAtoms() <= tab.NAtoms(), "a written SMILES reads back with more atoms");
    expect(back.WriteToSMILES(true) == canonical, "a written SMILES reads back with another canonical SMILES");
    expect(back.CalcMissingH() == tab.CalcMissingH(), "a written SMILES reads back with other hydrogens");
    qen::TFormulaRec again;
    expect(back.CalcMolecularFormula(again) == has_formula, "a written SMILES reads back with another formula");
    // Isotopes of one element come in the order of their first atom, which the atom order decides: compare
    // the entries as a set.
    const auto entries = [](const qen::TFormulaRec& f) {
      std::vector<std::array<int, 3>> e;
      for (int k = 1; k <= f.FLeng; ++k) e.push_back({f.AtNum[k], f.AtWgt[k], f.AtCnt[k]});
      std::sort(e.begin(), e.end());
      return e;
    };
    if (has_formula) expect(entries(again) == entries(formula), "a written SMILES reads back with another formula");
  }
}

//! The SMILES reader on the whole text, then line by line as a SMILES file.
inline void run_smiles(const std::string& text) {
  run_one_smiles(text);
  qen::TCTab tab(nullptr);
  qen::TextFile f = text_file(text);
  for (int calls = 0;; ++calls) {
    expect(calls < 1000000, "SMILES file reader does not advance");
    const bool ok = tab.ReadFromSMILESFile(f);
    check_table(tab, true);
    if (!ok && tab.LastReadOutcome() == qen::roEndOfInput) break;
  }
}

}  // namespace fuzz
