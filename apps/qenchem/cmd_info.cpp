// qenchem info: what each record of a structure file holds.
//
// Records are read, reported and forgotten one at a time, so memory does not grow with the file. With --json
// the document is written as it grows (records one by one inside the "records" array): one JSON document,
// never held whole in memory, for SD files of any number of records.
#include <cstdio>
#include <iostream>

#include "apps/qenchem/commands.h"
#include "apps/qenchem/structure_input.h"
#include "cstruct/QEN_cstruct.h"

namespace qenchem {
namespace {

struct InfoOptions {
  std::string file;
  std::string format;
  bool json = false;
};

// Bonds listed at both of their atoms, each counted once.
int count_bonds(const qen::TCTab& tab) {
  int bonds = 0;
  for (int i = 1; i <= tab.NAtoms(); ++i)
    for (int j = 1; j <= qen::MaxConn; ++j) {
      const int p = tab.GetConnTo(i, j);
      if (p > i && p <= tab.NAtoms() && tab.CheckConnect(p, i) != 0) ++bonds;
    }
  return bonds;
}

json record_json(qen::TCTab& tab, const qen::TProps& props, const StructureInput::Record& rec) {
  json r;
  r["index"] = rec.index;
  r["ok"] = rec.ok;
  r["error"] = rec.ok ? json(nullptr) : json(rec.error);
  r["name"] = tab.StrucName();
  r["cas"] = tab.BinCASNr() != 0 ? json(tab.GetCASNr()) : json(nullptr);
  r["atoms"] = tab.NAtoms();
  r["bonds"] = count_bonds(tab);
  int charge = 0;
  for (int i = 1; i <= tab.NAtoms(); ++i) charge += tab.GetCharge(i);
  r["charge"] = charge;
  add_formula_keys(tab, r);
  add_analysis_keys(tab, r);
  json items = json::object();
  for (const auto& p : props)
    if (!p.ID.empty()) items[p.ID] = p.Par;
  r["props"] = items;
  r["coords"] = tab.GetCoordsPresent();
  return r;
}

std::string dump(const json& j, int indent = -1) {
  return j.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

// One value for people: text as it is, numbers in their shortest form, lists and objects on one line.
std::string plain(const std::string& key, const json& v) {
  if (v.is_null()) return "-";
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "yes" : "no";
  if (v.is_number_float()) {
    // People read ten significant digits ("46.06952"); --json keeps every digit of the double.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", v.get<double>());
    return buf;
  }
  if (v.is_object()) {
    std::string s;
    for (const auto& [k, x] : v.items()) {
      if (key == "groups" && x.is_number() && x.get<double>() == 0) continue;  // 29 kinds, mostly absent
      s += (s.empty() ? "" : "  ") + k + "=" + plain(k, x);
    }
    return s.empty() ? "-" : s;
  }
  if (v.is_array()) {
    std::string s;
    for (const auto& x : v) s += (s.empty() ? "" : " ") + (x.is_array() ? dump(x) : plain(key, x));
    return s.empty() ? "-" : s;
  }
  return dump(v);
}

std::string readable(const json& r) {
  std::string s = "record " + std::to_string(r["index"].get<int>()) + ": " +
                  (r["name"].get<std::string>().empty() ? "(no name)" : r["name"].get<std::string>()) + "\n";
  if (!r["ok"].get<bool>()) s += "  failed            " + r["error"].get<std::string>() + "\n";
  for (const auto& [k, v] : r.items()) {
    if (k == "index" || k == "ok" || k == "error" || k == "name") continue;
    s += "  " + k + std::string(k.size() < 18 ? 18 - k.size() : 1, ' ') + plain(k, v) + "\n";
  }
  return s;
}

void put(const std::string& s) { std::fwrite(s.data(), 1, s.size(), stdout); }

std::string indented(const std::string& text, int spaces) {
  std::string out(static_cast<std::size_t>(spaces), ' ');
  for (char c : text) {
    out += c;
    if (c == '\n') out.append(static_cast<std::size_t>(spaces), ' ');
  }
  return out;
}

int run_info(const InfoOptions& opt) {
  StructureInput input(opt.file, opt.format);  // raises before anything is printed
  ProgressBar bar(input);
  qen::TCTab tab(nullptr);
  qen::TProps props;
  StructureInput::Record rec;
  int read = 0, failed = 0;
  if (opt.json) put("{\n  \"file\": " + dump(json(opt.file)) + ",\n  \"records\": [");
  while (input.next(tab, props, rec)) {
    ++read;
    if (!rec.ok) ++failed;
    const json r = record_json(tab, props, rec);
    put(opt.json ? std::string(read == 1 ? "\n" : ",\n") + indented(dump(r, 2), 4) : readable(r));
    bar.update(read);
  }
  if (opt.json) {
    put(std::string(read > 0 ? "\n  ]" : "]") + ",\n  \"read\": " + std::to_string(read) + ",\n  \"failed\": " +
        std::to_string(failed) + "\n}\n");
  } else {
    put(opt.file + ": " + std::to_string(read) + (read == 1 ? " record" : " records") + " (" +
        format_name(input.format()) + "), " + std::to_string(failed) + " failed\n");
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace

void setup_info(CLI::App& app, Runner& run) {
  auto opt = std::make_shared<InfoOptions>();
  auto* cmd = app.add_subcommand("info", "Show what each record of a structure file holds (molfile, CTab, SD, CONTAB, CTABG)");
  cmd->add_option("FILE", opt->file, "structure file; - reads standard input")->required();
  cmd->add_option("--format", opt->format, "file format; default: from the extension, else from the content")
      ->check(CLI::IsMember(format_names()));
  cmd->add_flag("--json", opt->json, "print one JSON document");
  cmd->callback([opt, &run] { run = [opt] { return run_info(*opt); }; });
}

}  // namespace qenchem
