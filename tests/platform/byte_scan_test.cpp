#include "platform/byte_scan.h"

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

// Against the bytewise reading: words of mostly digits with any byte among
// them (the neighbours of "0" and "9", blanks, high bytes, NUL), so every
// count from 0 to 8 and every carry between bytes is met.
TEST(ByteScan, DigitWordsAgreeWithReadingEachCharacter) {
  std::mt19937_64 random(3);
  const std::string others("/:\0 .,-\x7F\x80\xFF\xB0\xC6", 12);
  for (int i = 0; i < 1000000; ++i) {
    std::string eight(8, '0');
    for (char& c : eight) {
      c = random() % 4 != 0 ? static_cast<char>('0' + random() % 10)
                            : (random() % 2 ? others[random() % others.size()]
                                            : static_cast<char>(random() % 256));
    }
    const std::uint64_t word = WordOf(eight);
    std::uint64_t value;
    const int count = LeadingDigitsBytewise(word, value);
    ASSERT_EQ(LeadingDigits(word), count) << eight;
    ASSERT_EQ(AllEightAreDigits(word), count == 8) << eight;
    ASSERT_EQ(LeadingDigitsValue(word, count), value) << eight;
  }
  std::uint64_t value;
  EXPECT_EQ(LeadingDigitsBytewise(WordOf("47.25 ,x"), value), 2);
  EXPECT_EQ(value, 47u);
  EXPECT_EQ(EightDigitsValue(WordOf("12345678")), 12345678u);
  EXPECT_EQ(EightDigitsValue(WordOf("99999999")), 99999999u);
}

// Hex words both ways against the bytewise forms: every value's digits,
// and words of mostly hex digits with the bytes next to their ranges
// ("/", ":", "`", "g", "@", "G"), upper case, high bytes and any byte among them.
TEST(ByteScan, HexWordsAgreeWithEachCharacter) {
  std::mt19937_64 random(16);
  const std::string hex = "0123456789abcdef";
  const std::string others("/:`g@GAF\0\x7F\x80\xFF\xE0\xB0", 14);
  for (int i = 0; i < 2000000; ++i) {
    const auto value = static_cast<std::uint32_t>(random());
    const std::uint64_t digits = EightHexDigits(value);
    ASSERT_EQ(digits, EightHexDigitsBytewise(value)) << value;
    std::uint32_t back = 0;
    ASSERT_TRUE(EightHexDigitsValue(digits, back));
    ASSERT_EQ(back, value);

    std::string eight(8, '0');
    for (char& c : eight) {
      c = random() % 6 != 0 ? hex[random() % 16]
                            : (random() % 2 ? others[random() % others.size()]
                                            : static_cast<char>(random() % 256));
    }
    std::uint32_t fast = 7, reference = 7;
    const bool read = EightHexDigitsValueBytewise(WordOf(eight), reference);
    ASSERT_EQ(EightHexDigitsValue(WordOf(eight), fast), read) << eight;
    ASSERT_EQ(fast, reference) << eight;
  }
  EXPECT_EQ(EightHexDigits(0x4047c000), WordOf("4047c000"));
  std::uint32_t value = 0;
  EXPECT_TRUE(EightHexDigitsValue(WordOf("ffffffff"), value));
  EXPECT_EQ(value, 0xffffffffu);
  EXPECT_FALSE(EightHexDigitsValue(WordOf("4047C000"), value));
}

// The first CR or NUL, or the size, wherever they stand against the blocks
// the search takes: at every place in texts of every length up to three
// blocks and more, and with the other one after it.
TEST(ByteScan, FindsTheFirstCarriageReturnOrNul) {
  for (std::size_t size = 0; size <= 50; ++size) {
    const std::string plain(size, 'x');
    EXPECT_EQ(FindCarriageReturnOrNul(plain), size);
    for (std::size_t at = 0; at < size; ++at) {
      for (const char first : {'\r', '\0'}) {
        std::string text = plain;
        text[at] = first;
        if (at + 5 < size) text[at + 5] = first == '\r' ? '\0' : '\r';
        EXPECT_EQ(FindCarriageReturnOrNul(text), at) << size << " " << at;
      }
    }
  }
}

// The vector search against the bytewise one over random buffers, at every
// start within a block and every length, hits rare or dense, the bytes
// next to CR and NUL among the others.
TEST(ByteScan, VectorSearchAgreesWithBytewise) {
  std::mt19937_64 random(19);
  const char near[] = {'\r', '\0', '\x0c', '\x0e', '\x01', '\xff', '\x8d', '\n'};
  std::string buffer(200, 'x');
  for (int round = 0; round < 20000; ++round) {
    const unsigned density = 1 + static_cast<unsigned>(random() % 64);
    for (char& c : buffer) {
      c = random() % density == 0 ? near[random() % sizeof near]
                                  : static_cast<char>(random() % 256);
      if (c == '\r' || c == '\0') c = random() % density == 0 ? c : 'x';
    }
    const std::size_t start = random() % 16;
    const std::size_t size = random() % (buffer.size() - start);
    const std::string_view bytes(buffer.data() + start, size);
    ASSERT_EQ(FindCarriageReturnOrNul(bytes), FindCarriageReturnOrNulBytewise(bytes))
        << round << " " << start << " " << size;
  }
}

// The vector classes against the bytewise ones over random buffers at every
// start within a block: the bytes around the space and the comma, both ends
// of the unsigned range, and bytes of every value.
TEST(ByteScan, VectorClassesAgreeWithBytewise) {
  std::mt19937_64 random(23);
  const char near[] = {' ', ',', '\x1f', '!', '\0', '\r', '\n', '\t', '+', '-', '\x7f', '\x80', '\xa0', '\xff'};
  std::string buffer(kClassifiedBytes + 16, 'x');
  for (int round = 0; round < 100000; ++round) {
    for (char& c : buffer) {
      c = random() % 2 == 0 ? near[random() % sizeof near] : static_cast<char>(random() % 256);
    }
    const char* const bytes = buffer.data() + random() % 16;
    const ByteClasses vector = ClassifyBytes(bytes);
    const ByteClasses bytewise = ClassifyBytesBytewise(bytes);
    ASSERT_EQ(vector.blanks, bytewise.blanks) << round;
    ASSERT_EQ(vector.spaces, bytewise.spaces) << round;
    ASSERT_EQ(vector.commas, bytewise.commas) << round;
  }
  std::string example = "a ,\r" + std::string(kClassifiedBytes - 4, 'x');
  const ByteClasses classes = ClassifyBytes(example.data());
  EXPECT_EQ(classes.blanks, 0b1010u);
  EXPECT_EQ(classes.spaces, 0b0010u);
  EXPECT_EQ(classes.commas, 0b0100u);
}

// The vector lone-LF test against the bytewise one over random buffers of
// CRs, LFs and other bytes at every start and length up to several rounds,
// with each byte before the first.
TEST(ByteScan, VectorLoneLineFeedAgreesWithBytewise) {
  std::mt19937_64 random(37);
  const char near[] = {'\r', '\n', '\r', '\n', '\0', 'x', '\x8d', '\x8a'};
  std::string buffer(300, 'x');
  for (int round = 0; round < 50000; ++round) {
    const unsigned density = 1 + static_cast<unsigned>(random() % 8);
    for (char& c : buffer) {
      c = random() % density == 0 ? near[random() % sizeof near] : static_cast<char>(random() % 256);
    }
    // Mostly CR LF text, where a lone LF is rare.
    if (round % 2 == 0) {
      for (std::size_t i = 1; i < buffer.size(); ++i) {
        if (buffer[i] == '\n' && random() % 64 != 0) buffer[i - 1] = '\r';
      }
    }
    const std::size_t start = random() % 16;
    const std::string_view bytes(buffer.data() + start, random() % (buffer.size() - start));
    const int before = random() % 3 == 0 ? -1 : (random() % 2 == 0 ? '\r' : 'x');
    ASSERT_EQ(HasLoneLineFeed(bytes, before), HasLoneLineFeedBytewise(bytes, before))
        << round << " " << start << " " << bytes.size() << " " << before;
  }
  EXPECT_FALSE(HasLoneLineFeed("A\r\nB", -1));
  EXPECT_TRUE(HasLoneLineFeed("A\r\nB\n", -1));
  EXPECT_FALSE(HasLoneLineFeed("\n", '\r'));
  EXPECT_TRUE(HasLoneLineFeed("\n", -1));
}

}  // namespace
}  // namespace wegplot
