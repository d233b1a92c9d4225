// Free-format numbers: one rule for what a field holds, the same through TextFile::ReadInt/ReadReal, the SD
// reader and the CONTAB reader. A field that is no number raises everywhere; a value out of range is a bad value:
// TextFile raises (it has no record to report in), the structure readers report a false record and read on.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cstruct/QEN_cstruct.h"
#include "host/QEN_textfile.h"
#include "host/numbers_p.h"

using qen::EInOutError;
using qen::TCTab;
using qen::TextFile;
using qen::detail::NumberField;

namespace {

struct Field {
  const char* token;
  bool real;  // read as a real (a coordinate) or as an integer
  NumberField outcome;
  double value;  // when ok
};

const Field kFields[] = {
    {"1.5", true, NumberField::ok, 1.5},
    {"+2.5e1", true, NumberField::ok, 25},
    {"-.5", true, NumberField::ok, -0.5},
    {"3.", true, NumberField::ok, 3},
    {"1e-999", true, NumberField::ok, 0},
    {"-1e-999", true, NumberField::ok, -0.0},  // too small: zero of its sign
    {"1e999", true, NumberField::out_of_range, 0},
    {"-1e999", true, NumberField::out_of_range, 0},
    {"inf", true, NumberField::not_a_number, 0},
    {"nan", true, NumberField::not_a_number, 0},
    {"0x1p3", true, NumberField::not_a_number, 0},
    {"1,5", true, NumberField::not_a_number, 0},
    {"1e5e", true, NumberField::not_a_number, 0},
    {"+-1", true, NumberField::not_a_number, 0},
    {".", true, NumberField::not_a_number, 0},
    {"12", false, NumberField::ok, 12},
    {"+7", false, NumberField::ok, 7},
    {"-0", false, NumberField::ok, 0},
    {"9223372036854775807", false, NumberField::ok, 9223372036854775807.0},
    {"9223372036854775808", false, NumberField::out_of_range, 0},
    {"-99999999999999999999", false, NumberField::out_of_range, 0},
    {"99999999999999999999x", false, NumberField::not_a_number, 0},
    {"1.0", false, NumberField::not_a_number, 0},
    {"-", false, NumberField::not_a_number, 0},
};

class OneRule : public testing::TestWithParam<Field> {};

TEST_P(OneRule, TheTokenItself) {
  const Field& f = GetParam();
  if (f.real) {
    double v = 99;
    EXPECT_EQ(qen::detail::real_token(f.token, v), f.outcome);
    EXPECT_EQ(v, f.outcome == NumberField::ok ? f.value : 0.0);
    EXPECT_EQ(std::signbit(v), f.outcome == NumberField::ok && std::signbit(f.value));
  } else {
    std::int64_t v = 99;
    EXPECT_EQ(qen::detail::int_token(f.token, v), f.outcome);
    EXPECT_EQ(static_cast<double>(v), f.outcome == NumberField::ok ? f.value : 0.0);
  }
}

TEST_P(OneRule, TextFileRaisesForEveryBadField) {
  const Field& f = GetParam();
  TextFile in;
  in.ResetText(std::string(" ") + f.token + " 5");
  const auto read = [&] { return f.real ? in.ReadReal() : static_cast<double>(in.ReadInt()); };
  const bool fits = f.real || std::fabs(f.value) <= 2147483647.0;
  if (f.outcome == NumberField::ok && fits) {
    EXPECT_EQ(read(), f.value);
    EXPECT_EQ(in.ReadInt(), 5);
  } else {
    try {
      read();
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
      const std::string why = e.what();
      EXPECT_NE(why.find(f.outcome == NumberField::not_a_number ? "is not" : "is outside the"), std::string::npos) << why;
    }
  }
}

// The field as an SD atom line's x coordinate or mass difference (any integer is a mass difference modulo 256).
TEST_P(OneRule, SdRecordReportsOutOfRangeAndReadsOn) {
  const Field& f = GetParam();
  const std::string atom = f.real ? std::string(f.token) + " 0.0 0.0 C 0 0" : std::string("0.0 0.0 0.0 C ") + f.token + " 0";
  TextFile in;
  in.ResetText("first\n  qen\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n" + atom +
               "\nM  END\n$$$$\nsecond\n  qen\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n0 0 0 O 0 0\nM  END\n$$$$\n");
  TCTab tab(nullptr);
  qen::TProps props;
  if (f.outcome == NumberField::not_a_number) {
    EXPECT_THROW(tab.ReadFromMDLSDFile(in, props), EInOutError);
    return;
  }
  EXPECT_EQ(tab.ReadFromMDLSDFile(in, props), f.outcome == NumberField::ok) << tab.ReadError();
  EXPECT_EQ(tab.GetAtNum(1), 6);
  if (f.outcome == NumberField::out_of_range) {
    EXPECT_NE(tab.ReadError().find(f.real ? "x coordinate is not a finite number" : "is outside the integer range"),
              std::string::npos) << tab.ReadError();
  }
  EXPECT_TRUE(tab.ReadFromMDLSDFile(in, props));  // the next record reads as it stands
  EXPECT_EQ(tab.StrucName(), "second");
}

// The field as a CONTAB atom record's x coordinate or atom number (read and passed over).
TEST_P(OneRule, ContabReportsOutOfRangeAndReadsOn) {
  const Field& f = GetParam();
  const std::string atom = f.real ? std::string("1 6 12 0 0 ") + f.token + " 0 0" : std::string(f.token) + " 6 12 0 0 0 0 0";
  TextFile in;
  in.ResetText("/CONTAB 5 2\n name\n" + atom + "\n0\n2 8 16 0 0 1 0 0\n0\n");
  TCTab tab(nullptr);
  if (f.outcome == NumberField::not_a_number) {
    EXPECT_THROW(tab.ReadFromClearTextFile(in), EInOutError);
    return;
  }
  EXPECT_EQ(tab.ReadFromClearTextFile(in), f.outcome == NumberField::ok) << tab.ReadError();
  ASSERT_EQ(tab.NAtoms(), 2);  // the second atom record was read in step
  EXPECT_EQ(tab.GetAtNum(2), 8);
  if (f.real) {
    EXPECT_EQ(tab.GetCoords(1, 1), f.outcome == NumberField::ok ? static_cast<float>(f.value) : 0.0f);
    EXPECT_EQ(std::signbit(tab.GetCoords(1, 1)), f.outcome == NumberField::ok && std::signbit(f.value));
  }
}

INSTANTIATE_TEST_SUITE_P(FreeFormat, OneRule, testing::ValuesIn(kFields), [](const auto& i) {
  std::string name;
  for (const char c : std::string(i.param.token)) name += std::isalnum(static_cast<unsigned char>(c)) ? std::string(1, c) : c == '-' ? "Minus" : c == '+' ? "Plus" : c == '.' ? "Point" : "X";
  return name + (i.param.real ? "Real" : "Int");
});

}  // namespace

namespace {

// A CONTAB count decides how many fields follow: one out of range cannot be read past, so the read raises.
TEST(FreeFormat, ContabCountOutOfRangeRaises) {
  for (const char* text : {"/CONTAB 99999999999999999999 1\n", "/CONTAB 3 -99999999999999999999\n",
                           "/CONTAB 3 1\n x\n1 6 12 0 0 0 0 0\n99999999999999999999 1 1\n"}) {
    TextFile in;
    in.ResetText(text);
    TCTab tab(nullptr);
    try {
      tab.ReadFromClearTextFile(in);
      ADD_FAILURE() << "no error: " << text;
    } catch (const EInOutError& e) {
      EXPECT_NE(std::string(e.what()).find("is outside the integer range"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
