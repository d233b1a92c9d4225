// Structure files read record by record: the format told by name, extension and content; bad records reported
// with their reason while the reading goes on; SD records cut from the file with their bytes, in shards or whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cstruct/QEN_structreader.h"

namespace {

using qen::StructFormat;
using qen::StructReaderOptions;
using qen::StructRecord;
using qen::StructureReader;

// ---- the format of a text ----

const std::string kCounts = "  3  2  0  0  0  0  0  0  0  0999 V2000";
const std::string kAtomsAndBonds =
    "   -1.2990   -0.2500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    0.0000    0.5000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    1.2990   -0.2500    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "  1  2  1  0\n  2  3  1  0\nM  END\n";
const std::string kEthanol = "ethanol\n  QN\n\n" + kCounts + "\n" + kAtomsAndBonds;

struct ContentCase {
  const char* name;
  std::string head;
  std::optional<StructFormat> format;
};

const std::vector<ContentCase> kContentCases = {
    {"Molfile", kEthanol, StructFormat::mol},
    {"MolfileCrLf", "ethanol\r\n  QN\r\n\r\n" + kCounts + "\r\n", StructFormat::mol},
    {"MolfileV3000", "x\n\n\n  0  0  0     0  0            999 V3000\n", StructFormat::mol},
    {"CTab", kCounts + "\n" + kAtomsAndBonds, StructFormat::ctab},
    {"SdByRecordEnd", kEthanol + "$$$$\n", StructFormat::sdf},
    {"SdByDataItem", kEthanol + "> <MELTP>\n12\n", StructFormat::sdf},
    {"SdPaddedEnd", "a\n \t$$$$ \n", StructFormat::sdf},
    {"Contab", "/CONTAB 2 1\n1 6 12 0 0 0 0 0 0\n", StructFormat::contab},
    {"Ctabg", "notes\n/CTABG 2 1\n", StructFormat::ctabg},
    // A counts line without a version stamp holds digits and blanks up to column 39 and no further: a longer
    // row of numbers on line 4 (here a CONTAB table's) makes no molfile.
    {"UnstampedCounts39", "x\n\n\n  3  2  0  0  0  0  0  0  0  0  0  0  0\n", StructFormat::mol},
    {"UnstampedRow42", "x\n\n\n  3  2  0  0  0  0  0  0  0  0  0  0  0  0\n/CONTAB 2 1\n", StructFormat::contab},
    {"UnstampedRow42Alone", "x\n\n\n  3  2  0  0  0  0  0  0  0  0  0  0  0  0\n", std::nullopt},
    {"CountsWithLetters", "x\n\n\n  3  2  0  0  a\n", std::nullopt},
    {"CountsFieldBlank", "x\n\n\n     2  0  0  0  0  0  0  0  0999 V2000\n", std::nullopt},
    {"Prose", "Dear reader,\nthis is a letter.\n", std::nullopt},
    {"Empty", "", std::nullopt},
};

void PrintTo(const ContentCase& c, std::ostream* os) { *os << c.name; }

class FormatByContent : public testing::TestWithParam<ContentCase> {};

TEST_P(FormatByContent, TellsTheFormat) {
  const auto& c = GetParam();
  EXPECT_EQ(qen::StructFormatByContent(c.head), c.format);
}

INSTANTIATE_TEST_SUITE_P(StructReader, FormatByContent, testing::ValuesIn(kContentCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StructFormatNames, ByNameAndExtension) {
  struct Case {
    const char* text;
    std::optional<StructFormat> by_name, by_extension;
  };
  const Case cases[] = {
      {"mol", StructFormat::mol, std::nullopt},     {"x.mol", std::nullopt, StructFormat::mol},
      {"SDF", StructFormat::sdf, std::nullopt},     {"dir.v2/x.SD", std::nullopt, StructFormat::sdf},
      {"sd", StructFormat::sdf, std::nullopt},      {"x.ctabg", std::nullopt, StructFormat::ctabg},
      {"ctab", StructFormat::ctab, std::nullopt},   {"x.contab", std::nullopt, StructFormat::contab},
      {"txt", std::nullopt, std::nullopt},          {"x.sdf.gz", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},             {"sdf", StructFormat::sdf, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qen::StructFormatByName(c.text), c.by_name) << c.text;
    EXPECT_EQ(qen::StructFormatByExtension(c.text), c.by_extension) << c.text;
  }
  for (const auto& name : qen::StructFormatNames())
    EXPECT_EQ(qen::StructFormatName(*qen::StructFormatByName(name)), name);
}

// ---- files ----

std::string temp_file(const std::string& name, const std::string& bytes) {
  const std::string path = std::string(QEN_TEST_OUTPUT_DIR) + "/structreader-" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// A molfile record of an SD file, with its data items and "$$$$" line.
std::string sd_record(const std::string& name, const std::string& items = "") {
  return name + "\n  QN\n\n" + kCounts + "\n" + kAtomsAndBonds + items + "$$$$\n";
}

TEST(StructReader, FormatGivenThenExtensionThenContent) {
  const std::string mol_as_ctab = temp_file("ethanol.ctab", kEthanol);
  const std::string mol_as_text = temp_file("ethanol.txt", kEthanol);
  EXPECT_EQ(StructureReader(mol_as_ctab).format(), StructFormat::ctab);
  EXPECT_EQ(StructureReader(mol_as_text).format(), StructFormat::mol);
  StructReaderOptions given;
  given.format = StructFormat::mol;
  StructureReader reader(mol_as_ctab, given);
  EXPECT_EQ(reader.format(), StructFormat::mol);
  qen::TCTab tab(nullptr);
  StructRecord rec;
  ASSERT_TRUE(reader.next(tab, rec));
  EXPECT_TRUE(rec.ok) << rec.error;
  EXPECT_EQ(tab.NAtoms(), 3);
  EXPECT_EQ(tab.StrucName(), "ethanol");
  EXPECT_FALSE(reader.next(tab, rec));  // a molfile holds one structure
}

TEST(StructReader, FilesItCannotRead) {
  struct Case {
    const char* name;
    std::string bytes;
    qen::EStructFileError::TKind kind;
  };
  const Case cases[] = {
      {"letter.txt", "Dear reader,\n", qen::EStructFileError::sfUnknownFormat},
      {"binary.sdf", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11), qen::EStructFileError::sfNotText},
  };
  for (const auto& c : cases) {
    const std::string path = temp_file(c.name, c.bytes);
    try {
      StructureReader r(path);
      ADD_FAILURE() << c.name << " was opened as " << qen::StructFormatName(r.format());
    } catch (const qen::EStructFileError& e) {
      EXPECT_EQ(e.Kind(), c.kind) << c.name;
      EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
    }
  }
  try {
    StructureReader r(std::string(QEN_TEST_OUTPUT_DIR) + "/no/such/file.sdf");
    ADD_FAILURE() << "a missing file was opened";
  } catch (const qen::EStructFileError& e) {
    EXPECT_EQ(e.Kind(), qen::EStructFileError::sfCannotOpen);
  }
}

// ---- the bad-record rule ----

// Four SD records: a good one, one the reader rejects, one broken off by a line too long to keep, a good one.
std::string sd_with_bad_records() {
  std::string rejected = sd_record("too many");
  rejected.replace(rejected.find(kCounts), 3, " 70");
  std::string broken = sd_record("broken");
  broken.insert(broken.find("M  END"), std::string((1 << 20) + 10, '7') + "\n");
  return sd_record("first", "> <MELTP>\n12.5\n\n") + rejected + broken + sd_record("last", "> <BOILP>\n78\n\n");
}

struct ReadMode {
  const char* name;
  bool keep_text;
  bool cut = false;  // records cut by next_cut and read by ReadCut, as qenchem search reads on two threads
};

void PrintTo(const ReadMode& m, std::ostream* os) { *os << m.name; }

class BadRecords : public testing::TestWithParam<ReadMode> {};

TEST_P(BadRecords, ReportedWithTheirReasonAndTheReadingGoesOn) {
  const std::string bytes = sd_with_bad_records();
  StructReaderOptions options;
  options.keep_text = GetParam().keep_text;
  options.cut_records = GetParam().cut;
  const std::string path = temp_file(std::string("bad-") + GetParam().name + ".sdf", bytes);
  StructureReader reader(path, options);
  EXPECT_EQ(reader.cuts_records(), GetParam().keep_text || GetParam().cut);
  qen::TCTab tab(nullptr);
  StructRecord rec;
  qen::StructCut cut;
  const auto next = [&] {
    if (!GetParam().cut) return reader.next(tab, rec);
    if (!reader.next_cut(cut)) return false;
    StructureReader::ReadCut(cut, tab, rec);
    return true;
  };
  struct Seen {
    bool ok, rejected;
    int atoms;
    std::string name;
  };
  std::vector<Seen> seen;
  std::vector<std::string> errors, texts;
  std::vector<long> lines;
  while (next()) {
    EXPECT_EQ(rec.index, static_cast<int>(seen.size()) + 1);
    lines.push_back(rec.line);
    seen.push_back({rec.ok, rec.rejected, tab.NAtoms(), rec.ok ? tab.StrucName() : ""});
    errors.push_back(rec.error);
    texts.push_back(rec.text);
    if (rec.index == 1) {
      EXPECT_EQ(rec.props[1].ID, "MELTP");
    }
    if (rec.index == 4) {
      EXPECT_EQ(rec.props[1].ID, "BOILP");
    }
  }
  ASSERT_EQ(seen.size(), 4u);
  const bool oks[] = {true, false, false, true};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(seen[k].ok, oks[k]) << "record " << k + 1;
    EXPECT_EQ(seen[k].rejected, !oks[k]) << "record " << k + 1;
    EXPECT_EQ(seen[k].atoms, oks[k] ? 3 : 0) << "record " << k + 1;
  }
  EXPECT_EQ(seen[0].name, "first");
  EXPECT_EQ(seen[3].name, "last");
  EXPECT_NE(errors[1].find("70"), std::string::npos) << errors[1];
  EXPECT_NE(errors[2].find("line"), std::string::npos) << errors[2];
  if (GetParam().keep_text) {  // every byte of the file, record by record
    std::string joined;
    for (const auto& t : texts) joined += t;
    EXPECT_EQ(joined, bytes);
  }
  EXPECT_EQ(reader.progress(), 1.0);
  if (GetParam().cut && !GetParam().keep_text) {
    // Cut and read apart, the records are what reading the file whole gives: reasons, first lines, and no
    // texts or offsets unless asked for.
    StructureReader whole(path);
    std::size_t k = 0;
    while (whole.next(tab, rec)) {
      ASSERT_LT(k, errors.size());
      EXPECT_EQ(errors[k], rec.error) << "record " << k + 1;
      EXPECT_EQ(lines[k], rec.line) << "record " << k + 1;
      EXPECT_TRUE(texts[k].empty()) << "record " << k + 1;
      ++k;
    }
    EXPECT_EQ(k, errors.size());
  }
}

INSTANTIATE_TEST_SUITE_P(StructReader, BadRecords,
                         testing::Values(ReadMode{"Read", false}, ReadMode{"KeptText", true},
                                         ReadMode{"Cut", false, true}, ReadMode{"CutKeptText", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- shards ----

TEST(StructReader, ShardsHoldEveryRecordOnceWithItsOffset) {
  std::string bytes;
  std::vector<std::int64_t> starts;
  for (int i = 1; i <= 7; ++i) {
    starts.push_back(static_cast<std::int64_t>(bytes.size()));
    bytes += sd_record("r" + std::to_string(i), i % 2 ? "> <N>\n" + std::to_string(i) + "\n\n" : "");
  }
  const std::string path = temp_file("shards.sdf", bytes);
  for (int n : {1, 2, 3, 5, 9}) {
    std::vector<std::string> names;
    std::vector<std::int64_t> offsets;
    std::string joined;
    for (int k = 1; k <= n; ++k) {
      StructReaderOptions options;
      options.shard_k = k;
      options.shard_n = n;
      StructureReader reader(path, options);
      qen::TCTab tab(nullptr);
      StructRecord rec;
      int index = 0;
      while (reader.next(tab, rec)) {
        EXPECT_EQ(rec.index, ++index);  // counted within the shard
        EXPECT_TRUE(rec.ok) << rec.error;
        names.push_back(tab.StrucName());
        offsets.push_back(rec.offset);
        joined += rec.text;
      }
    }
    EXPECT_EQ(offsets, starts) << n << " shards";
    EXPECT_EQ(joined, bytes) << n << " shards";
    ASSERT_EQ(names.size(), 7u);
    EXPECT_EQ(names.back(), "r7");
  }
}

// SMILES and CSV files: a shard holds the lines that start in its byte range, with their file line numbers and
// offsets; bad lines stay records of their own shard, and a CSV header row is read by every shard.
TEST(StructReader, LineFileShardsHoldEveryLineOnce) {
  const std::vector<std::string> smiles = {"CCO", "c1ccccc1", "C1CC", "O=C=O", "CC(=O)O", "[NH4+]", "N#N"};
  for (const bool csv : {false, true}) {
    std::string bytes = csv ? "id,SMILES\n" : "";
    std::vector<std::int64_t> starts;
    std::vector<long> lines;
    for (std::size_t i = 0; i < smiles.size(); ++i) {
      starts.push_back(static_cast<std::int64_t>(bytes.size()));
      lines.push_back(static_cast<long>(i) + (csv ? 2 : 1));
      bytes += csv ? "m" + std::to_string(i + 1) + "," + smiles[i] + "\n" : smiles[i] + " m" + std::to_string(i + 1) + "\n";
    }
    const std::string path = temp_file(csv ? "shards.csv" : "shards.smi", bytes);
    for (int n : {1, 2, 3, 4, 7, 40}) {
      std::vector<std::string> names;
      std::vector<std::int64_t> offsets;
      std::vector<long> record_lines;
      int failed = 0;
      for (int k = 1; k <= n; ++k) {
        StructReaderOptions options;
        options.shard_k = k;
        options.shard_n = n;
        StructureReader reader(path, options);
        qen::TCTab tab(nullptr);
        StructRecord rec;
        int index = 0;
        while (reader.next(tab, rec)) {
          EXPECT_EQ(rec.index, ++index);  // counted within the shard
          failed += !rec.ok;
          names.push_back(rec.ok ? tab.StrucName() : "bad");
          offsets.push_back(rec.offset);
          record_lines.push_back(rec.line);
        }
      }
      SCOPED_TRACE(std::string(csv ? "csv, " : "smi, ") + std::to_string(n) + " shards");
      EXPECT_EQ(offsets, starts);
      EXPECT_EQ(record_lines, lines);
      EXPECT_EQ(failed, 1);  // the unclosed ring, once
      ASSERT_EQ(names.size(), smiles.size());
      EXPECT_EQ(names.front(), "m1");
      EXPECT_EQ(names.back(), "m7");
    }
  }
}

TEST(StructReader, RequestsTheFileCannotServe) {
  const std::string mol = temp_file("one.mol", kEthanol);
  const std::string sdf = temp_file("two.sdf", sd_record("a") + sd_record("b"));
  StructReaderOptions shard;
  shard.shard_k = 1;
  shard.shard_n = 2;
  StructReaderOptions keep;
  keep.keep_text = true;
  StructReaderOptions bad_shard;
  bad_shard.shard_k = 3;
  bad_shard.shard_n = 2;
  EXPECT_THROW(StructureReader(mol, shard), std::invalid_argument);
  EXPECT_THROW(StructureReader(mol, keep), std::invalid_argument);
  const std::string smi = temp_file("two.smi", "CCO a\nCCN b\n");
  EXPECT_THROW(StructureReader(smi, keep), std::invalid_argument);  // records kept as text: SD files only
  EXPECT_NO_THROW(StructureReader(smi, shard));
  EXPECT_THROW(StructureReader(sdf, bad_shard), std::invalid_argument);
  EXPECT_NO_THROW(StructureReader(sdf, shard));
}

// ---- texts and streams ----

TEST(StructReader, TextAndStreamReadAsTheFile) {
  const std::string bytes = sd_record("a", "> <N>\n1\n\n") + sd_record("b");
  const auto names = [](StructureReader& reader) {
    qen::TCTab tab(nullptr);
    StructRecord rec;
    std::vector<std::string> out;
    while (reader.next(tab, rec)) out.push_back(tab.StrucName() + "@" + std::to_string(rec.line));
    return out;
  };
  const std::vector<std::string> expected = {"a@1", "b@15"};
  StructureReader from_file(temp_file("text.sdf", bytes));
  EXPECT_EQ(names(from_file), expected);
  StructureReader from_text = StructureReader::FromText(bytes, "in memory");
  EXPECT_EQ(from_text.format(), StructFormat::sdf);
  EXPECT_EQ(names(from_text), expected);
  qen::TMemoryStream stream(bytes);
  StructureReader from_stream(stream, StructReaderOptions{});
  EXPECT_EQ(names(from_stream), expected);
}

}  // namespace

// A stray NUL byte makes its record a bad record with the reason, wherever it stands; the other records read,
// whether the file is read whole, cut into records or given as a molfile. A file that is mostly not text is refused.
TEST(StructureReaderNul, ABadRecordWhereverItStandsABinaryFileRefused) {
  const std::string rec = kEthanol + "> <ID>\nX\n\n$$$$\n";
  std::string padding;  // records enough that a NUL is rare in the first block
  for (int k = 0; k < 20; ++k) padding += rec;
  struct Case {
    const char* name;
    int bad;  // 1-based index of the record that holds the NUL
    std::string text;
  };
  std::string at_start = rec, in_middle = rec, at_end = rec;
  at_start.insert(at_start.find("ethanol") + 3, 1, '\0');    // in the name line
  in_middle.insert(in_middle.find(" C ") + 1, 1, '\0');      // in an atom line
  at_end.insert(at_end.find("$$$$"), std::string("X\0\n", 3));  // in a data item's value
  const Case cases[] = {
      {"start", 1, at_start + padding},
      {"middle", 11, padding.substr(0, 10 * rec.size()) + in_middle + padding.substr(10 * rec.size())},
      {"end", 21, padding + at_end},
  };
  for (const auto& c : cases)
    for (const bool cut : {false, true}) {
      StructReaderOptions o;
      o.keep_text = cut;
      StructureReader r = StructureReader::FromText(c.text, "nul.sdf", o);
      qen::TCTab tab(nullptr);
      StructRecord out;
      int n = 0;
      while (r.next(tab, out)) {
        ++n;
        if (n == c.bad) {
          EXPECT_FALSE(out.ok) << c.name;
          EXPECT_NE(out.error.find("NUL byte"), std::string::npos) << c.name << ": " << out.error;
        } else {
          EXPECT_TRUE(out.ok) << c.name << " record " << n << ": " << out.error;
        }
      }
      EXPECT_EQ(n, 21) << c.name;
    }
  // A molfile with a NUL in its atom block: read, and not clean.
  std::string mol = kEthanol;
  mol.insert(mol.find(" C ") + 1, 1, '\0');
  StructureReader r = StructureReader::FromText(mol, "nul.mol");
  qen::TCTab tab(nullptr);
  StructRecord out;
  ASSERT_TRUE(r.next(tab, out));
  EXPECT_FALSE(out.ok);
  EXPECT_NE(out.error.find("NUL byte"), std::string::npos) << out.error;
  // Binary data: refused as a whole.
  std::string binary(4096, '\0');
  for (std::size_t i = 0; i < binary.size(); i += 3) binary[i] = static_cast<char>('A' + i % 26);
  EXPECT_TRUE(qen::StructTextIsBinary(binary));
  EXPECT_FALSE(qen::StructTextIsBinary(in_middle + padding));
  EXPECT_THROW(StructureReader::FromText(binary, "data.sdf"), qen::EStructFileError);
}
