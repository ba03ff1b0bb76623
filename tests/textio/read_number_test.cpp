#include "textio/read_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <string>

#include "platform/failure.h"
#include "textio/number_text.h"
#include "support/failure_code.h"

namespace wegplot {
namespace {

struct ReadCase {
  std::string text;
  double value;
};

void ExpectReads(const ReadCase& c) {
  double value = std::nan("");
  try {
    value = ReadNumber(c.text);
  } catch (const Failure& failure) {
    ADD_FAILURE() << "\"" << c.text << "\" failed with " << failure.code();
    return;
  }
  EXPECT_EQ(value, c.value) << "\"" << c.text << "\"";
}

// The code ReadNumber fails with, 0 when it reads.
int FailureCode(const std::string& text) {
  return testing::CodeOf([&] { ReadNumber(text); });
}

// The decimal value of a plain text, as the library reads it.
double LibraryValue(const std::string& text) {
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

TEST(ReadNumberTest, DecimalForms) {
  const ReadCase cases[] = {
      {"36", 36},
      {"  12.345", 12.345},
      {"-3.5", -3.5},
      {".5", 0.5},
      {"1 2 3", 123},
      {"- 5", -5},
      {"1,000", 1},
      {"12abc", 12},
      {"1.2.3", 1.2},
      {"1.5E3", 1500},
      {"1.5e3", 1500},
      {"2D-2", 0.02},
      {"2d-2", 0.02},
      {"12E", 12},
      {"12E+", 12},
      {"1+2", 1},
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {".", 0},
      {"+7", 7},
      {"\t\n 42", 42},
      {"1\r2\t3\n4", 1234},
      {"\r5", 5},
      {" 1 . 5 e - 3 ", 0.0015},
      {"0.000123", 0.000123},
      {"000123", 123},
      {"5.", 5},
      {"1E2.5", 100},
      {"1E-2E3", 0.01},
      {"E5", 0},
  };
  for (const ReadCase& c : cases) ExpectReads(c);
  EXPECT_FALSE(std::signbit(ReadNumber("-")));
  EXPECT_FALSE(std::signbit(ReadNumber("-abc")));
  EXPECT_EQ(ReadNumber("-0"), 0.0);
}

// Only 18 significant digits count; the dropped ones still place the point.
// 1 + 2^-53 = 1.00000000000000011102... lies halfway between two doubles.
TEST(ReadNumberTest, EighteenSignificantDigits) {
  EXPECT_EQ(ReadNumber("1.00000000000000012"), 1 + 0x1p-52);  // 18th digit counts
  EXPECT_EQ(ReadNumber("1.000000000000000111023"), 1.0);      // cut below halfway
  EXPECT_EQ(LibraryValue("1.000000000000000111023"), 1 + 0x1p-52);
  EXPECT_EQ(ReadNumber("0.0001000000000000000111023"), LibraryValue("100000000000000011e-21"));
  EXPECT_EQ(ReadNumber("1234567890123456789012"), LibraryValue("123456789012345678e4"));
  EXPECT_EQ(ReadNumber("12345678901234567890.12"), LibraryValue("123456789012345678e2"));
  EXPECT_EQ(ReadNumber("9007199254740993"), 9007199254740992.0);  // halfway: to even
  EXPECT_EQ(ReadNumber("9007199254740995"), 9007199254740996.0);
}

TEST(ReadNumberTest, ExponentLimits) {
  EXPECT_EQ(FailureCode("1E400"), kOverflow);
  EXPECT_EQ(FailureCode("-1E400"), kOverflow);
  EXPECT_EQ(FailureCode("1E99999"), kOverflow);      // counts as 1E32767
  EXPECT_EQ(FailureCode("1.8D308"), kOverflow);
  EXPECT_EQ(FailureCode("0.01E311"), kOverflow);
  EXPECT_EQ(ReadNumber("1.7976931348623157D308"), std::numeric_limits<double>::max());
  EXPECT_EQ(ReadNumber("0E99999"), 0);
  EXPECT_EQ(ReadNumber("1E-99999"), 0);
  EXPECT_EQ(ReadNumber("1E-400"), 0);
  EXPECT_EQ(ReadNumber("4.9406564584124654D-324"), std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(ReadNumber("2.2250738585072014E-308"), std::numeric_limits<double>::min());
  EXPECT_EQ(ReadNumber("1000E-3"), 1);
  // The exponent is added to the places of dropped digits before it is judged.
  EXPECT_EQ(ReadNumber(std::string(200, '1') + "E-200"), LibraryValue("111111111111111111e-18"));
}

// head, then `blanks` blanks, then tail: ("5", 2, "7") -> "5  7". Built by
// append, as gcc 12 warns falsely (-Wrestrict) on "literal" + temporary.
std::string Spaced(std::string_view head, std::size_t blanks, std::string_view tail) {
  std::string text(head);
  text.append(blanks, ' ');
  text.append(tail);
  return text;
}

TEST(ReadNumberTest, OnlyTheFirst255CharactersCount) {
  const std::string ones(255, '1');
  const double expected = LibraryValue("111111111111111111e237");
  EXPECT_EQ(ReadNumber(ones), expected);
  EXPECT_EQ(ReadNumber("   \t" + ones + "9999"), expected);  // leading gaps do not count
  EXPECT_EQ(ReadNumber(ones + "E-300"), expected);            // the exponent lies beyond
  EXPECT_EQ(ReadNumber(Spaced("5", 253, "7")), 57);
  EXPECT_EQ(ReadNumber(Spaced("5", 254, "7")), 5);
  EXPECT_EQ(FailureCode(Spaced("5.5", 251, "%")), kTypeMismatch);
  EXPECT_EQ(ReadNumber(Spaced("5.5", 252, "%")), 5.5);  // the mark lies beyond
  // Clean decimals are cut by the window just the same, with or without a
  // leading blank before them.
  const std::string zeros(255, '0');
  for (const std::string lead : {"", " "}) {
    SCOPED_TRACE("lead \"" + lead + "\"");
    EXPECT_EQ(ReadNumber(lead + zeros + "1"), 0);
    EXPECT_EQ(ReadNumber(lead + std::string(300, '0') + "36"), 0);
    EXPECT_EQ(ReadNumber(lead + std::string(253, '0') + "36"), 36);
    EXPECT_EQ(ReadNumber(lead + std::string(254, '0') + "36"), 3);
    EXPECT_EQ(ReadNumber(lead + "-." + std::string(252, '0') + "25"), -2e-253);
    EXPECT_EQ(ReadNumber(lead + "1" + std::string(252, '0') + "E5"), 1e257);  // all 255 count
    EXPECT_EQ(ReadNumber(lead + "1" + std::string(253, '0') + "E5"), 1e253);  // 5 lies beyond
  }
}

TEST(ReadNumberTest, TypeMarks) {
  const ReadCase accepted[] = {
      {"5%", 5},
      {"5 %", 5},
      {"-32768%", -32768},
      {"32767%", 32767},
      {"1 2%", 12},
      {"5#", 5},
      {"5.5#", 5.5},
      {"5.5!", 5.5},
      {"1E3!", 1000},
      {"2147483647&", 2147483647},
      {"-2147483648&", -2147483648.0},
      {"40000&", 40000},
  };
  for (const ReadCase& c : accepted) ExpectReads(c);
  const char* const mismatches[] = {
      "5.5%", "5.%", "1E2%", "32768%", "-32769%", "%", "-%",
      "5.5&", "2147483648&", "1E400%", "1D1&", ".%",
  };
  for (const char* text : mismatches) EXPECT_EQ(FailureCode(text), kTypeMismatch) << text;
}

TEST(ReadNumberTest, HexadecimalAndOctal) {
  const ReadCase cases[] = {
      {"&H1F", 31},
      {"&h1f", 31},
      {"&O17", 15},
      {"&o17", 15},
      {"&17", 15},
      {"  &H1F", 31},
      {"&HFFFF", -1},
      {"&H8000", -32768},
      {"&H7FFF", 32767},
      {"&H10000", 65536},
      {"&HFFFF&", 65535},
      {"&H1F&", 31},
      {"&HFFFFFFFF", -1},
      {"&H80000000", -2147483648.0},
      {"&H7FFFFFFF", 2147483647},
      {"&H00000000000000001F", 31},
      {"&H-1F", -31},
      {"&H+1F", 31},
      {"&H1FG", 31},
      {"&H 1F", 0},
      {"&O8", 0},
      {"&178", 15},
      {"&", 0},
      {"&H", 0},
      {"&Hz", 0},
      {"&177777", -1},
      {"&37777777777", -1},
  };
  for (const ReadCase& c : cases) ExpectReads(c);
  EXPECT_EQ(FailureCode("&H100000000"), kOverflow);
  EXPECT_EQ(FailureCode("&HFFFFFFFFFFFFFFFFFFFF"), kOverflow);
  EXPECT_EQ(FailureCode("&40000000000"), kOverflow);
}

TEST(ReadNumberTest, ReportsWholeNumbers) {
  struct WholeCase {
    const char* text;
    bool whole;
  };
  const WholeCase cases[] = {
      {"12", true},   {" 1 2 ", true}, {"-7", true},   {"0", true},     {"12abc", true},
      {"&H1F", true}, {"12.", false},  {"1.5", false}, {"1E2", false},  {"12E", false},
      {"", false},    {"-", false},    {"abc", false}, {"&H", false},   {".5", false},
  };
  for (const WholeCase& c : cases) {
    EXPECT_EQ(ReadNumberDetailed(c.text).whole, c.whole) << "\"" << c.text << "\"";
  }
  EXPECT_EQ(ReadNumberDetailed("1 2 ").value, 12);
}

// Numbers written by the library, shortest or with 17 or 18 digits, read back
// to the library's value, also with gaps put between their characters.
TEST(ReadNumberTest, MatchesCorrectRoundingOfTheLibrary) {
  std::mt19937_64 random(12345);
  for (int i = 0; i < 200000; ++i) {
    double value = std::bit_cast<double>(random());
    if (!std::isfinite(value)) continue;
    char text[64];
    char* end;
    switch (i % 3) {
      case 0:
        end = std::to_chars(text, text + sizeof text, value).ptr;
        break;
      case 1:
        end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 16).ptr;
        break;
      default:
        end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 17).ptr;
        break;
    }
    const std::string written(text, end);
    const double expected = LibraryValue(written);
    ASSERT_EQ(ReadNumber(written), expected) << written;
    if (i % 16 == 0) {
      std::string spaced;
      for (char c : written) {
        spaced += c;
        spaced += " \t\r\n"[random() % 4];
      }
      ASSERT_EQ(ReadNumber(spaced), expected) << written;
    }
  }
}

// Plain decimals of 1 to 17 digits with the point anywhere, some with an
// exponent: the texts of the point file and of record fields, read back to
// the library's value.
TEST(ReadNumberTest, PlainDecimalsMatchTheLibrary) {
  std::mt19937_64 random(777);
  for (int i = 0; i < 300000; ++i) {
    const int digits = 1 + static_cast<int>(random() % 17);
    std::string text = random() % 2 ? "-" : "";
    std::string body;
    for (int d = 0; d < digits; ++d) body += static_cast<char>('0' + random() % 10);
    const std::size_t point = random() % (body.size() + 2);
    if (point <= body.size()) body.insert(point, 1, '.');
    text += body;
    const bool exponent = random() % 3 == 0;
    if (exponent) text += "eE"[random() % 2] + std::to_string(static_cast<int>(random() % 501) - 250);
    const double expected = body == "." ? 0 : LibraryValue(text);
    ASSERT_EQ(ReadNumber(text), expected) << text;
    EXPECT_EQ(ReadNumberDetailed(text).whole, point > body.size() && !exponent) << text;
  }
}

// Whatever the bytes, the reading stays inside the text (an exactly sized
// heap copy lets the address sanitizer see any overrun) and either gives a
// value or fails with one of its two codes.
// What a reading gives: the value's bits and the whole flag, or the failure.
struct Outcome {
  std::uint64_t bits = 0;
  bool whole = false;
  int code = 0;
  bool operator==(const Outcome&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    if (o.code != 0) return out << "failure " << o.code;
    return out << std::bit_cast<double>(o.bits) << (o.whole ? " whole" : "");
  }
};

Outcome OutcomeOf(NumberReading (*read)(std::string_view), std::string_view text) {
  Outcome o;
  try {
    const NumberReading reading = read(text);
    o.bits = std::bit_cast<std::uint64_t>(reading.value);
    o.whole = reading.whole;
  } catch (const Failure& failure) {
    o.code = failure.code();
  }
  return o;
}

// The fast paths give what the reading by the rules gives, to the bit, for
// texts of every shape around them: long runs of zeros (across the
// 255-character window), leading gaps, signs, points, exponents with E and
// D, gaps inside, type marks, & forms and trailing text.
TEST(ReadNumberTest, ShortcutsGiveExactlyWhatTheRulesGive) {
  std::mt19937_64 random(2024);
  auto pick = [&](std::initializer_list<const char*> options) {
    return std::string(options.begin()[random() % options.size()]);
  };
  // Mostly near the window's edge, sometimes short.
  auto run_length = [&]() -> std::size_t {
    switch (random() % 4) {
      case 0: return random() % 4;
      case 1: return random() % 40;
      default: return 230 + random() % 60;
    }
  };
  auto digits = [&](std::size_t count) {
    std::string text;
    for (std::size_t k = 0; k < count; ++k) text += static_cast<char>('0' + random() % 10);
    return text;
  };
  for (int i = 0; i < 200000; ++i) {
    std::string text = random() % 4 == 0 ? pick({" ", "\t", "\n", "  ", " \t\n"}) : "";
    if (random() % 16 == 0) {
      text += pick({"&H", "&h", "&O", "&", "&o"}) + pick({"", "-", "+"}) +
              std::string(run_length(), '0') + pick({"1F", "7", "FFFF", "10000", "", "8"}) +
              pick({"", "&", "%", "x"});
    } else {
      text += pick({"", "", "-", "+"});
      std::string mantissa = std::string(run_length(), '0') + digits(random() % 22);
      if (random() % 2) mantissa.insert(random() % (mantissa.size() + 1), 1, '.');
      if (random() % 8 == 0) mantissa.insert(random() % (mantissa.size() + 1), 1, '.');
      text += mantissa;
      if (random() % 2) {
        text += pick({"E", "e", "D", "d"}) + pick({"", "", "-", "+"});
        text += std::string(random() % 8 == 0 ? run_length() : 0, '0') + digits(random() % 6);
      }
      if (random() % 16 == 0) text.insert(random() % (text.size() + 1), pick({" ", "\t", "\r"}));
      if (random() % 4 == 0) text += pick({"%", "&", "#", "!", " %", "x", ",5", "E", "."});
    }
    const Outcome by_rules = OutcomeOf(ReadNumberByRules, text);
    ASSERT_EQ(OutcomeOf(ReadNumberDetailed, text), by_rules) << "\"" << text << "\"";
    ASSERT_EQ(OutcomeOf(ReadNumberByRules, " " + text), by_rules) << "\"" << text << "\"";
  }
}

// The texts the program reads most, through the shortcuts and by the
// rules alike: its own number texts of doubles and singles (coordinates and
// any bit pattern), and plain decimals of up to 19 digits with the point
// anywhere and leading zeros, around 2^53.
TEST(ReadNumberTest, ShortcutsReadTheProgramsOwnTextsAsTheRulesDo) {
  std::mt19937_64 random(4711);
  std::uniform_real_distribution<double> coordinate(-180.0, 180.0);
  char buffer[64];
  auto check = [](const std::string& text) {
    ASSERT_EQ(OutcomeOf(ReadNumberDetailed, text), OutcomeOf(ReadNumberByRules, text))
        << "\"" << text << "\"";
  };
  // Exactly halfway between two doubles, and one off either way: 2^53 + 1,
  // 2^55 + 4 and 2^55 + 12 round to even; scaled into fractions too.
  for (const char* text :
       {"9007199254740993", "9007199254740992", "9007199254740994", "36028797018963972",
        "36028797018963971", "36028797018963973", "36028797018963980", "36028797018963988",
        "9007199254740993.0", "900719925474099.3", "3602879701896397.2", "0.36028797018963972",
        "999999999999999999", "99999999999999999.9", "1000000000000000000"}) {
    check(text);
  }
  for (int i = 0; i < 1000000; ++i) {
    double value;
    switch (i % 4) {
      case 0: value = coordinate(random); break;
      case 1: value = std::bit_cast<double>(random()); break;
      default: value = static_cast<double>(random() % (std::uint64_t{1} << (40 + i % 15))) /
                       std::pow(10.0, static_cast<double>(random() % 20));
    }
    if (!std::isfinite(value)) continue;
    check(std::string(buffer, FormatNumberText(buffer, value)));
    check(std::string(buffer, FormatNumberText(buffer, static_cast<float>(value))));
    std::string plain = std::string(random() % 4, '0') + std::to_string(random() >> (random() % 64));
    plain = plain.substr(0, 1 + random() % 19);
    if (random() % 4 != 0) plain.insert(random() % (plain.size() + 1), 1, '.');
    check(random() % 2 ? "-" + plain : plain);
  }
}

// Runs of digits are read a word at a time, so every length around a word
// and every place of the point and of the first other character count.
// Each text sits at the end of a buffer of its own size, where a read past
// it is caught.
TEST(ReadNumberTest, RunsOfEveryLengthReadAsTheRulesDo) {
  const std::string stops[] = {std::string(1, '\0'), " ", "x", "/", ":", "\xB0", ","};
  auto check = [](const std::string& text) {
    auto bytes = std::make_unique<char[]>(text.size());
    std::memcpy(bytes.get(), text.data(), text.size());
    const std::string_view view(bytes.get(), text.size());
    ASSERT_EQ(OutcomeOf(ReadNumberDetailed, view), OutcomeOf(ReadNumberByRules, view))
        << "\"" << text << "\"";
  };
  for (std::size_t length = 1; length <= 20; ++length) {
    const std::string digits = std::string("98765432109876543210").substr(0, length);
    for (std::size_t point = 0; point <= length; ++point) {
      std::string with_point = digits;
      if (point < length) with_point[point] = '.';
      check(with_point);
      check("-" + with_point);
      for (std::size_t at = 0; at < length; ++at) {
        for (const std::string& stop : stops) {
          std::string text = with_point;
          text.replace(at, 1, stop);
          check(text);
        }
      }
    }
  }
}

TEST(ReadNumberTest, AnyTextIsSafe) {
  const char letters[] = "0123456789.+-eEdDhHoO &%#!\t\r\nxF";
  const std::string alphabet(letters, sizeof letters);  // with the NUL
  std::mt19937_64 random(99);
  for (int i = 0; i < 100000; ++i) {
    const std::size_t length = random() % 24;
    auto bytes = std::make_unique<char[]>(length);
    for (std::size_t k = 0; k < length; ++k) {
      bytes[k] = (i % 4 == 0) ? static_cast<char>(random())
                              : alphabet[random() % alphabet.size()];
    }
    try {
      const NumberReading reading = ReadNumberDetailed(std::string_view(bytes.get(), length));
      ASSERT_FALSE(std::isnan(reading.value));
      ASSERT_TRUE(std::isfinite(reading.value));
    } catch (const Failure& failure) {
      ASSERT_TRUE(failure.code() == kOverflow || failure.code() == kTypeMismatch)
          << failure.code();
    }
  }
}

}  // namespace
}  // namespace wegplot
