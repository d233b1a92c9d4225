// The formula parsers: one tokenizer for a single formula part (mass number, symbol, count) and the two
// readers built on it, with bracket groups (ScanMolFormula) and without (ReadFromString).
#include <algorithm>
#include <array>
#include <string>

#include "cdata/QEN_CData.h"
#include "cform/QEN_cform.h"
#include "host/QEN_base.h"

namespace qen {

namespace {

// Anything above a byte is unreadable; accumulators stop growing here so that no run of digits overflows.
constexpr std::int64_t kSaturated = 1'000'000;
constexpr std::int32_t kMaxByte = 255;

bool is_separator(char c) { return c == ' ' || c == ',' || c == '.'; }
bool is_letter(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char to_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void add_digit(std::int64_t& acc, char d) { acc = std::min(acc * 10 + (d - '0'), kSaturated); }

// Element symbols in upper case, for matching symbols written in any case.
const std::array<std::string, MaxAtomicNumber + 1>& upper_symbols() {
  static const auto table = [] {
    std::array<std::string, MaxAtomicNumber + 1> t;
    for (int z = 1; z <= MaxAtomicNumber; ++z) {
      t[z] = CElemSymb(z);
      std::transform(t[z].begin(), t[z].end(), t[z].begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
    }
    return t;
  }();
  return table;
}

struct FormPart {
  TParseResult Status = prComplete;
  bool AtEnd = false;  // the tokenizer ran into the end of the text
  std::int32_t AtNr = 0, AtWt = 0;
  std::int64_t Count = 0;
};

enum class State { Start, Isotope, AfterIsotope, Symbol, AfterSymbol, Count, Done };

// Reads one part from the 1-based position pos; leaves pos on the character that ended it (not consumed: a
// letter there starts the next part, a bracket is the caller's) or one past the end of the text.
// An isotope may stand in square brackets, as formulas are written with isotopes: "[13C]" and "[18O]2" read
// as "13C" and "18O2", and an opening square bracket after a symbol or count starts the next part, so that
// "O[18O]" is two oxygens, not O18.
// written_case: symbols are read in the case they are written in, a capital starting each ("CH4", "CDCl3",
// "CO2" is carbon and oxygen), and T stands for tritium beside D; otherwise letters are read in any case and
// consecutive letters make one symbol.
FormPart scan_form_part(std::string_view text, std::int32_t& pos, bool written_case = false) {
  const std::int64_t len = static_cast<std::int64_t>(text.size());
  std::int64_t p = std::max<std::int64_t>(pos, 1) - 1;  // no position before the first character
  std::string symbol;
  std::int64_t iso = 0, cnt = 0;
  State st = State::Start;
  FormPart part;
  while (st != State::Done) {
    ++p;
    if (p > len) {
      part.AtEnd = true;
      break;
    }
    const char raw = text[static_cast<std::size_t>(p - 1)];
    const char c = written_case ? raw : to_upper(raw);
    if (c == '(' || c == ')') break;
    const bool letter = is_letter(to_upper(c)), digit = is_digit(c), sep = is_separator(c);
    const bool capital = is_letter(c);  // in written case a capital starts the next symbol
    const bool open = c == '[', close = c == ']';
    switch (st) {
      case State::Start:
      case State::Isotope:
        if (letter) symbol += c, st = State::Symbol;
        else if (digit) add_digit(iso, c), st = State::Isotope;
        else if (sep && st == State::Isotope) st = State::AfterIsotope;
        break;
      case State::AfterIsotope:
        if (letter) symbol += c, st = State::Symbol;
        else if (digit) st = State::Done;
        break;
      case State::Symbol:
        if (letter && written_case && capital) st = State::Done;
        else if (letter) symbol += c;
        else if (digit) add_digit(cnt, c), st = State::Count;
        else if (sep || close) st = State::AfterSymbol;
        else if (open) st = State::Done;
        break;
      case State::AfterSymbol:
        if (letter || open) st = State::Done;
        else if (digit) add_digit(cnt, c), st = State::Count;
        break;
      case State::Count:
        if (letter || sep || open || close) st = State::Done;
        else if (digit) add_digit(cnt, c);
        break;
      case State::Done:
        break;
    }
  }
  pos = static_cast<std::int32_t>(std::min<std::int64_t>(p, INT32_MAX));

  if (symbol.empty()) {
    part.Status = prNoSymbol;
    return part;
  }
  std::int32_t z = 0;
  std::int64_t hydrogen_mass = 0;  // deuterium and tritium written with letters of their own
  if (symbol == "D") {
    z = 1, hydrogen_mass = 2;
  } else if (written_case && symbol == "T") {
    z = 1, hydrogen_mass = 3;
  } else if (written_case) {
    z = AtomicNumber(symbol);
  } else {
    const auto& symbols = upper_symbols();
    for (int k = 1; k <= MaxAtomicNumber && z == 0; ++k)
      if (symbols[k] == symbol) z = k;
  }
  if (z == 0) {
    part.Status = prUnknownSymbol;
    return part;
  }
  const std::int64_t mass = iso != 0 ? iso : (hydrogen_mass != 0 ? hydrogen_mass : IntAtWeight(z));
  const std::int64_t count = cnt != 0 ? cnt : 1;
  // Fermium and mendelevium (257) and lawrencium (256) have no reference mass number that fits a byte, and
  // a wrapped count or mass number would describe another formula: such a part is unreadable.
  if (mass > kMaxByte || count > kMaxByte) {
    part.Status = prTooLarge;
    return part;
  }
  part.AtNr = z;
  part.AtWt = static_cast<std::int32_t>(mass);
  part.Count = count;
  return part;
}

std::int32_t skip_separators(std::string_view text, std::int32_t pos) {
  const auto len = static_cast<std::int64_t>(text.size());
  while (pos >= 1 && pos <= len && is_separator(text[static_cast<std::size_t>(pos - 1)]))
    ++pos;
  return pos;
}

}  // namespace

bool TMolForm::ScanNextFormPart(std::string_view Instring, std::int32_t& index, std::int32_t& AtNr,
                                std::int32_t& AtWt, std::int32_t& AtNum) const {
  const FormPart part = scan_form_part(Instring, index);
  AtNr = 0;
  if (part.Status != prComplete) return false;
  AtNr = part.AtNr;
  AtWt = part.AtWt;
  AtNum = static_cast<std::int32_t>(part.Count);
  return true;
}

namespace {

// Appends an entry unless the count does not fit a byte or all 20 entries are in use; returns why not.
TParseResult append_entry(TFormulaRec& f, std::int32_t AtNum, std::int32_t AtWgt, std::int64_t Count) {
  if (Count > kMaxByte) return prTooLarge;
  if (f.FLeng >= MaxFormulaEntries) return prTooManyParts;
  ++f.FLeng;
  f.AtNum[f.FLeng] = static_cast<std::uint8_t>(AtNum);
  f.AtWgt[f.FLeng] = static_cast<std::uint8_t>(AtWgt);
  f.AtCnt[f.FLeng] = static_cast<std::uint8_t>(Count);
  return prComplete;
}

TFormulaParse parse_with_groups(std::string_view mform, bool written_case) {
  TFormulaParse out;
  const auto len = static_cast<std::int64_t>(mform.size());
  auto at = [&](std::int32_t p) { return mform[static_cast<std::size_t>(p - 1)]; };
  std::int64_t m = 1;
  std::int32_t pos = 1;
  // The closing bracket that an opening one takes its multiplier from is the first ')' after it. That
  // position only moves forward as the scan does, so it is kept and searched on from, never searched again
  // from each '(' (a text of many opening brackets would otherwise take time growing with their square).
  std::int32_t close = 0;
  std::int32_t close_mult = 0;
  while (pos <= len) {
    // Separators are skipped here as well as in the tokenizer, so that a blank before a bracket
    // ("Mg3 (P O4)2") does not end the formula.
    pos = skip_separators(mform, pos);
    if (pos > len) break;
    if (at(pos) == '(') {
      if (close < pos) {
        close = pos;
        while (close <= len && at(close) != ')') ++close;
        if (close <= len) {
          std::int32_t after = close + 1;
          close_mult = ScanDecimal(mform, after);
        }
      }
      if (close <= len) m = close_mult > 0 ? close_mult : 1;  // a group without multiplier (or with 0) counts once
      ++pos;
    } else if (at(pos) == ')') {
      m = 1;
      ++pos;
      ScanDecimal(mform, pos);  // the multiplier was taken at the opening bracket
    } else {
      const std::int32_t start = pos;
      const FormPart part = scan_form_part(mform, pos, written_case);
      TParseResult why = part.Status;
      if (why == prNoSymbol && part.AtEnd) break;  // only characters without meaning ("+") were left
      if (why == prComplete) why = append_entry(out.Formula, part.AtNr, part.AtWt, part.Count * m);
      if (why != prComplete) {
        out.StopPos = start;
        out.StopReason = why;
        break;
      }
    }
  }
  return out;
}

TFormulaParse parse_without_groups(std::string_view text) {
  TFormulaParse out;
  std::int32_t pos = 1;
  while (true) {
    const std::int32_t start = skip_separators(text, pos);
    const FormPart part = scan_form_part(text, pos);
    TParseResult why = part.Status;
    if (why == prNoSymbol && part.AtEnd) break;
    if (why == prComplete && part.Count > 0) why = append_entry(out.Formula, part.AtNr, part.AtWt, part.Count);
    if (why != prComplete) {
      out.StopPos = start;
      out.StopReason = why;
      break;
    }
  }
  return out;
}

}  // namespace

TFormulaParse ParseFormula(std::string_view Text, bool Groups) {
  return Groups ? parse_with_groups(Text, false) : parse_without_groups(Text);
}

const char* ParseResultText(TParseResult Why) {
  switch (Why) {
    case prNoSymbol: return "no element symbol there";
    case prUnknownSymbol:
      return "no element has this symbol (in text not written with capitals, letters written together read as one "
             "symbol: ch4 reads ch)";
    case prTooLarge: return "a count or mass number above 255";
    case prTooManyParts: return "a formula holds at most 20 entries";
    case prComplete: break;
  }
  return "";
}

TFormulaParse ReadFormulaText(std::string_view Text) {
  TFormulaParse written = parse_with_groups(Text, true);
  if (written.StopPos == 0) return written;
  // Not written with its capitals (all capitals, all small letters, "Ch4"): read as the formula control
  // reads, unless that stops sooner.
  TFormulaParse any_case = parse_with_groups(Text, false);
  if (any_case.StopPos == 0 || any_case.StopPos >= written.StopPos) return any_case;
  return written;
}

void TMolForm::ScanMolFormula(std::string_view mform) {
  const TFormulaParse parsed = ParseFormula(mform, true);
  SetEntries(parsed.Formula);
  FStopPos = parsed.StopPos;
  FStopReason = parsed.StopReason;
  ShowIt();
}

void TMolForm::ReadFromString(std::string_view Instring) {
  const TFormulaParse parsed = ParseFormula(Instring, false);
  SetEntries(parsed.Formula);
  FStopPos = parsed.StopPos;
  FStopReason = parsed.StopReason;
  ShowIt();
}

void TMolForm::SetMolFormula(const std::string& Value) {
  FFormulStr = Value;
  FBFLeng = 0;
  ScanMolFormula(FFormulStr);  // repaints
}

}  // namespace qen
