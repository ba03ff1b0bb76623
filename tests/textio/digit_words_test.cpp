#include "textio/digit_words.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace wegplot {
namespace {

std::uint64_t WordOf(const std::string& eight) {
  std::uint64_t word;
  std::memcpy(&word, eight.data(), sizeof word);
  return word;
}

// Against a character-by-character reading: words of mostly digits with
// any byte among them (the neighbours of "0" and "9", blanks, high bytes,
// NUL), so every count from 0 to 8 and every carry between bytes is met.
TEST(DigitWords, AgreeWithReadingEachCharacter) {
  std::mt19937_64 random(3);
  const std::string others("/:\0 .,-\x7F\x80\xFF\xB0\xC6", 12);
  for (int i = 0; i < 1000000; ++i) {
    std::string eight(8, '0');
    for (char& c : eight) {
      c = random() % 4 != 0 ? static_cast<char>('0' + random() % 10)
                            : (random() % 2 ? others[random() % others.size()]
                                            : static_cast<char>(random() % 256));
    }
    int count = 0;
    std::uint64_t value = 0;
    while (count < 8 && eight[count] >= '0' && eight[count] <= '9') {
      value = value * 10 + static_cast<std::uint64_t>(eight[count++] - '0');
    }
    const std::uint64_t word = WordOf(eight);
    ASSERT_EQ(LeadingDigits(word), count) << eight;
    ASSERT_EQ(AllEightAreDigits(word), count == 8) << eight;
    ASSERT_EQ(LeadingDigitsValue(word, count), value) << eight;
  }
  EXPECT_EQ(EightDigitsValue(WordOf("12345678")), 12345678u);
  EXPECT_EQ(EightDigitsValue(WordOf("99999999")), 99999999u);
}

}  // namespace
}  // namespace wegplot
