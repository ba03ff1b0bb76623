#include "textio/number_text_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace wegplot {
namespace {

DecimalDigits DigitsOf(const std::string& text, int exponent) {
  char all[16];
  std::memset(all, '0', sizeof all);
  std::memcpy(all, text.data(), text.size());
  DecimalDigits digits;
  std::memcpy(&digits.high, all, 8);
  std::memcpy(&digits.low, all + 8, 8);
  digits.count = static_cast<int>(text.size());
  digits.exponent = exponent;
  return digits;
}

// Lays out into a buffer of sentinels and checks that nothing beyond the
// room the layouts claim was touched.
std::string Laid(const DecimalDigits& digits, int precision, char letter) {
  char out[kLayoutRoom + 8];
  std::memset(out, '#', sizeof out);
  const std::size_t length = FitsFixedLayout(digits, precision) ? LayFixed(out, digits)
                                                                 : LayExponent(out, digits, letter);
  EXPECT_EQ(std::string(out + kLayoutRoom, 8), "########") << "stored beyond the room";
  return std::string(out, length);
}

TEST(NumberTextLayoutTest, FixedAndExponentLayouts) {
  struct Case {
    const char* digits;
    int exponent;
    int precision;
    const char* text;
  };
  const Case cases[] = {
      {"25", 0, 7, ".25"},
      {"5", -1, 7, ".05"},
      {"125", 1, 7, "1.25"},
      {"1", 3, 7, "100"},
      {"1", 7, 7, "1000000"},       // 7 digits before the point: fixed
      {"1", 8, 7, "1E+07"},         // 8: exponent
      {"1", -6, 7, ".0000001"},     // last digit 7 places after the point
      {"1", -7, 7, "1E-08"},        // 8 places
      {"123", -1, 7, ".0123"},
      {"1234567", -1, 7, "1.234567E-02"},  // the last digit decides, not the size
      {"1234568", 8, 7, "1.234568E+07"},
      {"1", 39, 7, "1E+38"},
      {"1", 16, 16, "1000000000000000"},
      {"1", 17, 16, "1D+16"},
      {"1", -15, 16, ".0000000000000001"},
      {"1", -16, 16, "1D-17"},
      {"3333333333333333", 0, 16, ".3333333333333333"},
      {"1234567890123457", 17, 16, "1.234567890123457D+16"},
      {"1234567890123456", 15, 16, "123456789012345.6"},  // the point before the last digit
      {"1234567890123456", 1, 16, "1.234567890123456"},
      {"25", -299, 16, "2.5D-300"},
      {"1", 101, 16, "1D+100"},
      {"1797693134862316", 309, 16, "1.797693134862316D+308"},
      {"4940656458412465", -323, 16, "4.940656458412465D-324"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Laid(DigitsOf(c.digits, c.exponent), c.precision, c.precision == 7 ? 'E' : 'D'), c.text)
        << c.digits << " E=" << c.exponent;
  }
}

// The layouts written plainly from their rules, over every count of digits
// and every exponent from far below to far above the fixed range.
std::string PlainLayout(const std::string& d, int e, int precision, char letter) {
  const int n = static_cast<int>(d.size());
  if (e <= precision && e - n >= -precision) {
    if (e <= 0) return "." + std::string(static_cast<std::size_t>(-e), '0') + d;
    if (e < n) return d.substr(0, static_cast<std::size_t>(e)) + "." + d.substr(static_cast<std::size_t>(e));
    return d + std::string(static_cast<std::size_t>(e - n), '0');
  }
  std::string text = d.substr(0, 1);
  if (n > 1) text += "." + d.substr(1);
  const int power = e - 1;
  std::string magnitude = std::to_string(power < 0 ? -power : power);
  if (magnitude.size() < 2) magnitude = "0" + magnitude;
  return text + letter + (power < 0 ? "-" : "+") + magnitude;
}

TEST(NumberTextLayoutTest, EveryCountAndExponentAsTheRulesSay) {
  std::mt19937 random(7);
  for (const int precision : {kSinglePrecision, kDoublePrecision}) {
    const char letter = precision == kSinglePrecision ? 'E' : 'D';
    for (int n = 1; n <= precision; ++n) {
      for (int e = -40; e <= 40; ++e) {
        std::string d;
        for (int i = 0; i < n; ++i) d += static_cast<char>('1' + random() % 9);  // no zero: dn is not 0
        ASSERT_EQ(Laid(DigitsOf(d, e), precision, letter), PlainLayout(d, e, precision, letter))
            << d << " E=" << e;
      }
    }
  }
}

}  // namespace
}  // namespace wegplot
