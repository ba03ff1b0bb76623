#include "textio/number_text_single.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "textio/number_text.h"
#include "textio/number_text_exact.h"

namespace wegplot {
namespace {

// The room the one-pass path claims: the sign and 8 characters.
constexpr std::size_t kClaimedRoom = 9;

// The text of the one-pass path, "" when it leaves the value to the general
// path; fails when it stores beyond its room.
std::string OnePass(float value) {
  char out[kMaxNumberTextLength];
  std::memset(out, '#', sizeof out);
  const std::size_t length = FormatCommonSingle(out, value);
  EXPECT_EQ(std::string(out + kClaimedRoom, sizeof out - kClaimedRoom),
            std::string(sizeof out - kClaimedRoom, '#'))
      << "stored beyond the room, " << value;
  return std::string(out, length);
}

// Each value's text, and whether the one-pass path takes it.
TEST(NumberTextSingleTest, EdgesOfTheRangeAndOfTheRounding) {
  struct Case {
    float value;
    const char* text;
    bool taken;
  };
  const Case cases[] = {
      // Every decimal exponent laid out, and the powers of ten.
      {0.01f, " .01", true},  // 0.0099999997764825820...: carried up to E = -1
      {0.0123f, " .0123", true},
      {0.1f, " .1", true},
      {-0.25f, "-.25", true},
      {1.0f, " 1", true},
      {10.0f, " 10", true},
      {123.456f, " 123.456", true},
      {-1234.5f, "-1234.5", true},
      {10000.0f, " 10000", true},
      {100000.0f, " 100000", true},
      {1000000.0f, " 1000000", true},
      {3.14159265f, " 3.141593", true},
      // Just below the powers of ten: the rounding carries through the nines
      // into the next E, or does not.
      {std::nextafter(1.0f, 0.0f), " .9999999", true},
      {std::nextafter(10.0f, 0.0f), " 9.999999", true},
      {std::nextafter(10000.0f, 0.0f), " 9999.999", true},
      {std::nextafter(100000.0f, 0.0f), " 99999.99", true},
      {std::nextafter(1000000.0f, 0.0f), " 999999.9", true},
      // Exact ties of 7 digits go up, their neighbours do not.
      {9.5703125f, " 9.570313", true},
      {123.40625f, " 123.4063", true},
      {1234.5625f, " 1234.563", true},
      {12345.625f, " 12345.63", true},
      {123456.75f, " 123456.8", true},
      {1234567.5f, " 1234568", true},
      {std::nextafter(1234567.5f, 0.0f), " 1234567", true},
      {8388607.5f, " 8388608", true},
      // Left to the general path: the exponent layout, and outside the range.
      {0.01234567f, " 1.234567E-02", false},
      {std::nextafter(0.1f, 0.0f), " 9.999999E-02", false},
      {0.0078125f, " .0078125", false},  // 2^-7, E = -2
      {std::nextafter(0.0078125f, 0.0f), " .0078125", false},  // 7812499.5 carries
      {8388608.0f, " 8388608", false},  // 2^23
      {9999999.5f, " 1E+07", false},    // 9999999.5: the 7-digit carry
      {12345678.0f, " 1.234568E+07", false},
      {0.0f, " 0", false},
      {-0.0f, " 0", false},
      {3.4028235e38f, " 3.402823E+38", false},
      {1.5e-42f, " 1.499389E-42", false},  // subnormal
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OnePass(c.value), c.taken ? c.text : "") << c.value;
    EXPECT_EQ(NumberText(c.value), c.text) << c.value;
    EXPECT_EQ(NumberTextExact(c.value), c.text) << c.value;
  }
}

// Bit patterns spread over the binades around the range, both signs: each
// text the path gives is the exact one, and it takes every value from .1 to
// 2^23, whose text is always fixed.
TEST(NumberTextSingleTest, MatchesExactPathAcrossItsRange) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr std::uint32_t kStride = 4001;
#else
  constexpr std::uint32_t kStride = 401;
#endif
  const std::uint32_t first = std::bit_cast<std::uint32_t>(0.005f);
  const std::uint32_t last = std::bit_cast<std::uint32_t>(20000000.0f);
  int mismatches = 0;
  for (std::uint32_t bits = first; bits < last && mismatches < 10; bits += kStride) {
    const float value = std::bit_cast<float>(bits | (bits % 2 == 0 ? 0x80000000u : 0));
    const std::string text = OnePass(value);
    const float magnitude = std::fabs(value);
    if (magnitude >= 0.1f && magnitude < 8388608.0f) {
      EXPECT_NE(text, "") << value << " left out";
    }
    if (!text.empty() && text != NumberTextExact(value)) {
      ++mismatches;
      ADD_FAILURE() << std::hexfloat << value << ": " << text << ", exact " << NumberTextExact(value);
    }
  }
}

}  // namespace
}  // namespace wegplot
