// qenchem's short ways to write masses and data item values: the text is std::to_chars's, byte for byte, for
// every value they take (and they take the values a file nearly always holds). And its word-wise test of text
// that is written as it is.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "apps/qenchem/number_text.h"
#include "apps/qenchem/plain_text.h"

namespace {

std::string fixed_reference(double v, int places) {
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, places);
  return std::string(buf, res.ptr);
}

// The fast text, or "" when the value is left to to_chars.
std::string fixed_fast(double v, int places) {
  char buf[64];
  return std::string(buf, qenchem::fixed_text(v, places, buf));
}

TEST(NumberText, FixedMatchesToChars) {
  // Exact halves round to the even digit (0.0078125 = 1/128 to six places), zero keeps its sign, the smallest
  // doubles round to zero, 2^40 and above are left to to_chars.
  struct Case {
    double v;
    int places;
    const char* text;
  };
  const Case cases[] = {
      {0.0078125, 6, "0.007812"},         {0.0234375, 6, "0.023438"},        {-0.0078125, 6, "-0.007812"},
      {2.5, 1, "2.5"},                    {0.25, 1, "0.2"},                  {0.75, 1, "0.8"},
      {46.06844, 5, "46.06844"},          {0.0, 6, "0.000000"},              {-0.0, 6, "-0.000000"},
      {-1e-9, 6, "-0.000000"},            {5e-324, 6, "0.000000"},           {9.9999995e-7, 6, "0.000001"},
      {1099511627775.75, 6, "1099511627775.750000"}, {1099511627776.0, 6, ""}, {INFINITY, 6, ""},
      {NAN, 5, ""},                       {1.5, 7, ""},                      {1.5, 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fixed_fast(c.v, c.places), c.text) << c.v << " to " << c.places;
    if (*c.text != 0) EXPECT_EQ(fixed_reference(c.v, c.places), c.text) << c.v << " to " << c.places;
  }

  // Every double with an exact half at 1..6 places below a few thousand: k * 5^p / 2^j for odd k.
  for (int places = 1; places <= 6; ++places) {
    const double five = std::pow(5.0, places);
    for (long k = 1; k < 4000; k += 2)
      for (int j = places + 1; j < 30; ++j) {
        const double v = std::ldexp(static_cast<double>(k) * five, -j);
        ASSERT_EQ(fixed_fast(v, places), fixed_reference(v, places)) << v << " to " << places;
      }
  }

  // Random bit patterns, masses and their neighbours, values around 2^40.
  std::mt19937_64 random(20260101);
  std::uniform_real_distribution<double> mass(-5000, 5000);
  for (int i = 0; i < 300000; ++i) {
    const int places = 1 + static_cast<int>(random() % 6);
    std::uint64_t bits = random();
    double any;
    std::memcpy(&any, &bits, sizeof any);
    const double m = mass(random);
    const double big = std::ldexp(1.0, 40) * (1 - std::ldexp(static_cast<double>(random() % 1000), -45));
    for (const double v : {any, m, std::nextafter(m, 1e9), big, std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 90))}) {
      const std::string fast = fixed_fast(v, places);
      if (!fast.empty()) ASSERT_EQ(fast, fixed_reference(v, places)) << std::hexfloat << v << " to " << places;
    }
  }
}

// What info writes for a data item: "%.10g" of the double the text reads as.
std::string g10_reference(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double v = 0;
  const auto read = std::from_chars(text.data(), text.data() + text.size(), v);
  EXPECT_TRUE(read.ec == std::errc() && read.ptr == text.data() + text.size()) << text;
  char buf[64];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 10).ptr);
}

std::string g10_fast(std::string_view text) {
  char buf[64];
  return std::string(buf, qenchem::g10_from_decimal(text, buf));
}

TEST(NumberText, DecimalTextMatchesGeneralTenDigits) {
  // Exponents from ten digits up and below 1e-4, zeros of either sign, zeros before and after the digits,
  // blanks; more than ten significant digits and powers beyond 10^+-300 are left to to_chars.
  struct Case {
    const char* text;
    const char* written;
  };
  const Case cases[] = {
      {"1e10", "1e+10"},       {"9999999999", "9999999999"}, {"0.0001", "0.0001"},      {"0.00001", "1e-05"},
      {"-0", "-0"},            {"+0.000", "0"},              {"-0e7", "-0"},             {".5", "0.5"},
      {"5.", "5"},             {"0012.3400", "12.34"},       {" \t-7.25E+2 ", "-725"},  {"1e300", "1e+300"},
      {"1e-300", "1e-300"},    {"123e-302", "1.23e-300"},    {"12345678900000", "1.23456789e+13"},
      {"1234567890.0000", "1234567890"}, {"12345678901", ""},  {"1.0000000001", ""},    {"1e301", ""},
      {"1e-301", ""},          {"99999999995", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(g10_fast(c.text), c.written) << c.text;
    if (*c.written != 0) EXPECT_EQ(g10_reference(c.text), c.written) << c.text;
  }

  // Random decimals: signs, leading zeros, points anywhere, runs of zeros, exponents.
  std::mt19937_64 random(20260102);
  for (int i = 0; i < 300000; ++i) {
    std::string text;
    if (random() % 4 == 0) text += ' ';
    if (const auto sign = random() % 4; sign < 2) text += sign == 0 ? '-' : '+';
    const int digits = 1 + static_cast<int>(random() % 14);
    const int point = static_cast<int>(random() % static_cast<unsigned>(digits + 2)) - 1;
    for (int k = static_cast<int>(random() % 3 == 0 ? random() % 5 : 0); k > 0; --k) text += '0';
    for (int k = 0; k < digits; ++k) {
      if (k == point) text += '.';
      text += static_cast<char>('0' + (random() % 3 == 0 ? 0 : random() % 10));
    }
    if (random() % 3 == 0) {
      text += random() % 2 == 0 ? 'e' : 'E';
      if (const auto sign = random() % 3; sign < 2) text += sign == 0 ? '-' : '+';
      text += std::to_string(random() % (random() % 2 == 0 ? 20 : 320));
    }
    double v = 0;
    std::string_view number = text;
    while (number.front() == ' ') number.remove_prefix(1);
    if (number.front() == '+') number.remove_prefix(1);
    const auto read = std::from_chars(number.data(), number.data() + number.size(), v);
    if (read.ec != std::errc() || !std::isfinite(v)) continue;  // not a number a data item holds
    const std::string fast = g10_fast(text);
    if (!fast.empty()) ASSERT_EQ(fast, g10_reference(text)) << text;
  }
}

// Every byte value at every place of texts of 1 to 20 characters (inside a word of eight and in the rest),
// and beside a byte that makes a borrow or a carry.
TEST(NumberText, PlainTextIsPrintableAsciiWithoutJsonSpecials) {
  const auto reference = [](std::string_view text, bool json) {
    for (const char c : text)
      if (c < 0x20 || c >= 0x7f || (json && (c == '"' || c == '\\'))) return false;
    return true;
  };
  for (const bool json : {false, true})
    for (std::size_t size = 1; size <= 20; ++size)
      for (std::size_t at = 0; at < size; ++at)
        for (int byte = 0; byte < 256; ++byte)
          for (const char beside : {'A', ' ', '~', '!', '#', '[', ']'}) {
            std::string text(size, beside);
            text[at] = static_cast<char>(byte);
            ASSERT_EQ(qenchem::plain_text(text, json), reference(text, json))
                << "byte " << byte << " at " << at << " of " << size << (json ? " (JSON)" : "");
          }
  EXPECT_TRUE(qenchem::plain_text("", true));
}

}  // namespace
