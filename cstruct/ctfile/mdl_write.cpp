// MDL molfiles and CTab blocks (V2000 fixed columns): the writers on text files and streams.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "cdata/QEN_CData.h"
#include "cstruct/QEN_cstruct.h"
#include "cstruct/ctfile/fields_p.h"

namespace qen {

namespace {

// A coordinate in at most nine characters, so that a blank always separates it from its neighbour (free-format
// readers of SD files depend on that), with as many decimals as fit, four at most.
std::string coord_text(double v) {
  // to_chars writes "." whatever the locale (printf would follow LC_NUMERIC).
  char buf[400];
  for (int p = 4; p >= 0; --p) {
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, p);
    const auto len = static_cast<std::size_t>(end - buf);
    if (ec == std::errc() && len <= 9) return std::string(10 - len, ' ') + std::string(buf, len);
  }
  return "    0.0000";
}

std::string padded(std::string_view s, std::size_t width) {
  std::string t = detail::one_line(s.substr(0, std::min(s.size(), width)));
  t.resize(width, ' ');
  return t;
}

// The table as a V2000 CTab: counts line, atom block, bond block, charge and isotope lines, "M  END".
std::string ctab_text(const TCTab& tab) {
  const int n = tab.NAtoms();
  // Coordinates in the file's unit (as read, or through the table's frame), unless some cannot be written
  // in nine characters; then all are scaled down by one factor, which keeps their relative positions.
  std::vector<std::array<double, 3>> xyz(static_cast<std::size_t>(std::max(n, 0)));
  double biggest = 0;
  for (int i = 1; i <= n; ++i)
    for (int d = 1; d <= 3; ++d) {
      const double v = tab.GetFileCoords(i, d);
      xyz[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(d - 1)] = v;
      if (std::isfinite(v)) biggest = std::max(biggest, std::fabs(v));
    }
  const double scale = biggest > 9.9e6 ? 9.9e6 / biggest : 1.0;

  struct Bond {
    int a, b, t, s;
  };
  std::vector<Bond> bonds;
  for (const TBondRec& r : tab.BondList()) bonds.push_back({r.A, r.B, r.Type, 0});
  // A wedge or hash starts at the bond's first atom: a bond marked from its higher atom is written from there.
  for (auto& bd : bonds) {
    if (const int sa = tab.BondStereo(bd.a, bd.b); sa != 0) {
      bd.s = sa;
    } else if (const int sb = tab.BondStereo(bd.b, bd.a); sb != 0) {
      std::swap(bd.a, bd.b);
      bd.s = sb;
    }
  }

  std::string out;
  char buf[160];
  std::snprintf(buf, sizeof buf, "%3d%3d  0  0  0  0  0  0  0  0999 V2000\n", n, static_cast<int>(bonds.size()));
  out += buf;
  std::vector<std::pair<int, int>> charges, isotopes;
  for (int i = 1; i <= n; ++i) {
    const int z = tab.GetAtNum(i), w = tab.GetAtWeight(i), q = tab.GetCharge(i);
    for (int d = 1; d <= 3; ++d) {
      const double v = xyz[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(d - 1)];
      out += coord_text(std::isfinite(v) ? v * scale : 0.0);
    }
    std::string symbol = CElemSymb(z);
    if (symbol.empty()) symbol.push_back('*');  // no element: read back as atomic number 0 here and elsewhere
    const int diff = w - IntAtWeight(z);
    const int code = (q >= -3 && q <= 3 && q != 0) ? 4 - q : 0;
    std::snprintf(buf, sizeof buf, " %-3s%2d%3d  0  0  0  0  0  0  0  0  0  0\n", symbol.c_str(),
                  (diff >= -9 && diff <= 99) ? diff : 0, code);
    out += buf;
    if (q != 0) charges.emplace_back(i, q);
    if (diff != 0) isotopes.emplace_back(i, w);
  }
  for (const auto& b : bonds) {
    std::snprintf(buf, sizeof buf, "%3d%3d%3d%3d\n", b.a, b.b, b.t, b.s);
    out += buf;
  }
  auto prop_lines = [&](const char* kind, const std::vector<std::pair<int, int>>& list) {
    for (std::size_t k = 0; k < list.size(); k += 8) {
      const std::size_t cnt = std::min<std::size_t>(8, list.size() - k);
      std::snprintf(buf, sizeof buf, "M  %s%3d", kind, static_cast<int>(cnt));
      out += buf;
      for (std::size_t e = k; e < k + cnt; ++e) {
        std::snprintf(buf, sizeof buf, "%4d%4d", list[e].first, list[e].second);
        out += buf;
      }
      out += '\n';
    }
  };
  prop_lines("CHG", charges);
  prop_lines("ISO", isotopes);
  out += "M  END\n";
  return out;
}

// Header lines of a molfile: name; user initials, program, date, dimension and registry number; comment.
std::string mol_header(const TCTab& tab, const std::string& User, const std::string& ProgName, std::int32_t Regnum,
                       const std::string& comment) {
  bool three_d = false;
  for (int i = 1; i <= tab.NAtoms(); ++i) three_d = three_d || tab.GetCoords(i, 3) != 0.0f;  // any depth at all
  char date[16] = "          ";
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  if (localtime_r(&now, &tm)) std::strftime(date, sizeof date, "%m%d%y%H%M", &tm);
  std::string line2 = padded(User.substr(0, std::min<std::size_t>(User.size(), 255)), 2) + padded(ProgName, 8) +
                      padded(date, 10) + (three_d ? "3D" : "2D");
  if (Regnum > 0 && Regnum <= 999999) {
    char reg[16];
    std::snprintf(reg, sizeof reg, "%6d", static_cast<int>(Regnum));
    line2.resize(46, ' ');
    line2 += reg;
  }
  return detail::one_line(tab.StrucName()) + "\n" + line2 + "\n" + detail::one_line(comment) + "\n";
}

// The data items of an SD record and its "$$$$" line. A blank line ends a value for every reader, so blank
// lines inside a value (which no value read from a file holds) are left out.
std::string sd_items_text(const TCTab& tab, const TSDItems& items) {
  std::string out;
  const bool has_cas = std::any_of(items.begin(), items.end(),
                                   [](const TSDItem& it) { return it.Name == "CAS_RN" || it.Name == "CASREGNR"; });
  if (tab.BinCASNr() != 0 && !has_cas) out += "> <CAS_RN>\n" + tab.GetCASNr() + "\n\n";
  for (const auto& it : items) {
    out += "> <" + detail::one_line(it.Name) + ">\n";
    std::size_t start = 0;
    while (start <= it.Value.size() && !it.Value.empty()) {
      std::size_t end = it.Value.find('\n', start);
      if (end == std::string::npos) end = it.Value.size();
      std::string_view line(it.Value.data() + start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!detail::trim_space(line).empty()) {
        out += line;
        out += '\n';
      }
      start = end + 1;
    }
    out += '\n';
  }
  out += "$$$$\n";
  return out;
}

}  // namespace

// ---- TCTab: writers ----

void TCTab::WriteToMDLCTabFile(TextFile& OutFile) const { OutFile.Write(ctab_text(*this)); }

void TCTab::WriteToMDLCTabStream(TStream& OutStream) const { OutStream.WriteString(ctab_text(*this)); }

void TCTab::WriteToMDLMolFile(TextFile& OutFile, const std::string& User, const std::string& ProgName,
                              std::int32_t Regnum, const std::string& comment) const {
  OutFile.Write(mol_header(*this, User, ProgName, Regnum, comment) + ctab_text(*this));
}

void TCTab::WriteToMDLMolStream(TStream& OutStream, const std::string& User, const std::string& ProgName,
                                std::int32_t Regnum, const std::string& comment) const {
  OutStream.WriteString(mol_header(*this, User, ProgName, Regnum, comment) + ctab_text(*this));
}

void TCTab::WriteToMDLSDFile(TextFile& OutFile, const TSDItems& Items, const std::string& ProgName) const {
  OutFile.Write(mol_header(*this, "", ProgName, 0, "") + ctab_text(*this) + sd_items_text(*this, Items));
}

void TCTab::WriteToMDLSDStream(TStream& OutStream, const TSDItems& Items, const std::string& ProgName) const {
  OutStream.WriteString(mol_header(*this, "", ProgName, 0, "") + ctab_text(*this) + sd_items_text(*this, Items));
}

}  // namespace qen
