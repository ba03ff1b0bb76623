#include "textio/number_text_fast.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "textio/number_text.h"
#include "textio/number_text_exact.h"

namespace wegplot {
namespace {

// Sanitizers slow the exact path down by an order of magnitude.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kRandomRounds = 300000;
#else
constexpr int kRandomRounds = 1500000;
#endif

// Values where a careless fast path goes wrong: random bit patterns over the
// whole exponent range, exact ties, neighbours of ties and of powers of ten,
// short decimals (every count of digits and trailing zeros, every layout),
// and the sizes a drawing and a point file hold most.
class ValueSource {
 public:
  double NextDouble() {
    switch (kind_++ % 6) {
      case 0:
        return FiniteFromBits();
      case 1:
        return ExactTie(17, 53);
      case 2:
        return NearDecimal(17);
      case 3:
        return Everyday();
      case 4:
        return ShortDecimal(16);
      default:
        return NearPowerOfTen(false);
    }
  }

  float NextSingle() {
    switch (kind_++ % 7) {
      case 0: {
        const auto bits = static_cast<std::uint32_t>(random_());
        const float value = std::bit_cast<float>(bits);
        return std::isfinite(value) ? value : 1.0f;
      }
      case 1:
        return static_cast<float>(NearDecimal(8));  // near 7-digit ties
      case 2:
        return std::bit_cast<float>(static_cast<std::uint32_t>(
            std::bit_cast<std::uint32_t>(static_cast<float>(NearDecimal(8))) + Offset()));
      case 3:
        return static_cast<float>(ExactTie(8, 24));
      case 4:
        return static_cast<float>(ShortDecimal(7));
      case 5:
        return EverydaySingle();
      default:
        return static_cast<float>(NearPowerOfTen(true));
    }
  }

 private:
  double FiniteFromBits() {
    const double value = std::bit_cast<double>(random_());
    return std::isfinite(value) ? value : 1.0;
  }

  // m * 2^-q with m odd, below 2^bits, whose expansion m * 5^q has exactly
  // `digits` digits: a tie when rounded to one digit fewer.
  double ExactTie(int digits, int bits) {
    const int max_shift = digits == 17 ? 24 : 11;
    const int shift = 1 + static_cast<int>(random_() % static_cast<std::uint64_t>(max_shift));
    unsigned __int128 five = 1;
    for (int i = 0; i < shift; ++i) five *= 5;
    unsigned __int128 ten = 1;
    for (int i = 1; i < digits; ++i) ten *= 10;
    const unsigned __int128 low = (ten + five - 1) / five;
    unsigned __int128 high = ten * 10 / five;
    const unsigned __int128 limit = std::uint64_t{1} << bits;
    if (high > limit) high = limit;
    if (low >= high) return 0.5;
    std::uint64_t m = static_cast<std::uint64_t>(low + random_() % static_cast<std::uint64_t>(high - low));
    m |= 1;
    if (m >= high) m -= 2;
    return std::ldexp(static_cast<double>(m), -shift) * (random_() % 2 ? 1 : -1);
  }

  // The double nearest a random decimal of `digits` digits ending in 5, at
  // a random decimal exponent, moved by a few units in the last place.
  double NearDecimal(int digits) {
    char text[64];
    std::uint64_t mantissa = 1;
    for (int i = 1; i < digits; ++i) mantissa = mantissa * 10 + random_() % 10;
    mantissa = mantissa / 10 * 10 + 5;
    const int power = static_cast<int>(random_() % 80) - 40;
    std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(mantissa), power);
    const double near = std::strtod(text, nullptr);
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(near) + Offset());
  }

  // The double nearest a decimal of 1 to max_digits random digits at a
  // random exponent: 1230000 or .000456, few digits and many zeros.
  double ShortDecimal(int max_digits) {
    char text[64];
    const int digits = 1 + static_cast<int>(random_() % static_cast<std::uint64_t>(max_digits));
    std::uint64_t mantissa = 1 + random_() % 9;
    for (int i = 1; i < digits; ++i) mantissa = mantissa * 10 + random_() % 10;
    const int power = static_cast<int>(random_() % 61) - 40;
    std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(mantissa), power);
    return std::strtod(text, nullptr);
  }

  double NearPowerOfTen(bool single) {
    const int range = single ? 38 : 308;
    const int power = static_cast<int>(random_() % (2 * range + 1)) - range;
    const double ten = std::pow(10.0, power);
    if (single) {
      const float near = static_cast<float>(ten);
      if (!std::isfinite(near) || near == 0) return 1.0;
      return std::bit_cast<float>(static_cast<std::uint32_t>(std::bit_cast<std::uint32_t>(near) + Offset()));
    }
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(ten) + Offset());
  }

  // Values of everyday size, where most numbers of a run fall: random bits
  // from about 1E-8 to 1E+18, and positions as degrees + minutes / 60.
  double Everyday() {
    if (random_() % 2) {
      const double minutes = static_cast<double>(random_() % 60000) / 1000.0;
      const double degrees = static_cast<double>(random_() % 181);
      return static_cast<double>(static_cast<long double>(degrees) +
                                 static_cast<long double>(minutes) / 60.0L);
    }
    const int power = static_cast<int>(random_() % 87) - 27;  // 2^-27 .. 2^59
    return std::ldexp(1.0 + static_cast<double>(random_() >> 12) * 0x1p-52, power) *
           (random_() % 2 ? 1 : -1);
  }

  // Plane coordinates and symbol sizes of a drawing, and random bits from
  // about 1E-7 to 2^65, across both ends of the single's 64-bit path.
  float EverydaySingle() {
    if (random_() % 2) {
      return static_cast<float>(static_cast<double>(static_cast<std::int64_t>(random_() % 20000001) - 10000000) /
                                1000.0);
    }
    const int power = static_cast<int>(random_() % 90) - 24;  // 2^-24 .. 2^65
    return std::ldexp(1.0f + static_cast<float>(random_() >> 41) * 0x1p-23f, power);
  }

  // -3 .. +3 in two's complement.
  std::uint64_t Offset() { return static_cast<std::uint64_t>(static_cast<std::int64_t>(random_() % 7) - 3); }

  std::mt19937_64 random_{20240611};
  unsigned kind_ = 0;
};

std::string Describe(const DecimalDigits& digits) {
  return SignificantDigits(digits) + " E=" + std::to_string(digits.exponent);
}

// Runs `rounds` values of next() through both paths; returns the mismatches
// it reported, stopping at `most`.
template <typename Next, typename Value>
int Mismatches(Next next, void (*fast)(Value, DecimalDigits&), void (*exact)(Value, DecimalDigits&),
               int most) {
  int mismatches = 0;
  for (int i = 0; i < kRandomRounds && mismatches < most; ++i) {
    const Value value = std::fabs(next());
    if (value == 0 || !std::isfinite(value)) continue;  // laid out before any digits
    DecimalDigits fast_digits;
    DecimalDigits exact_digits;
    fast(value, fast_digits);
    exact(value, exact_digits);
    if (Describe(fast_digits) != Describe(exact_digits)) {
      ++mismatches;
      ADD_FAILURE() << std::hexfloat << value << ": fast " << Describe(fast_digits) << ", exact "
                    << Describe(exact_digits);
    }
  }
  return mismatches;
}

TEST(NumberTextFastTest, FastPathMatchesExactExpansion) {
  ValueSource source;
  constexpr int kMost = 10;
  const int mismatches = Mismatches([&] { return source.NextDouble(); }, FastDigitsOfDouble,
                                    ExactDigitsOfDouble, kMost);
  Mismatches([&] { return source.NextSingle(); }, FastDigitsOfSingle, ExactDigitsOfSingle,
             kMost - mismatches);
}

// Whole texts: a single's text may come straight from its 7 digits without
// the digits above, so the sign and layout are checked here too.
TEST(NumberTextFastTest, SingleTextMatchesExactPath) {
  ValueSource source;
  int mismatches = 0;
  for (int i = 0; i < kRandomRounds && mismatches < 10; ++i) {
    const float value = source.NextSingle();
    if (NumberText(value) != NumberTextExact(value)) {
      ++mismatches;
      ADD_FAILURE() << std::hexfloat << value << ": fast " << NumberText(value) << ", exact "
                    << NumberTextExact(value);
    }
  }
}

}  // namespace
}  // namespace wegplot
