// The number text of a value: a sign position ("-" or a blank) followed by
// the digits, never a trailing blank. The free-format number form that a
// write puts out is this text followed by one blank.
//
//   NumberText(int16_t{7})     -> " 7"
//   NumberText(0.5f)           -> " .5"
//   NumberText(12345678.0f)    -> " 1.234568E+07"
//   NumberText(1e16)           -> " 1D+16"
//   NumberText(-2.5e-300)      -> "-2.5D-300"
//
// Floating values: 16 significant digits of the exact binary value, rounded
// half up; a single is then cut to 7 digits by a second half-up rounding.
// The fixed layout is used while at most P digits stand before the point and
// the last significant digit at most P places after it (P = 7 for single,
// 16 for double); otherwise the exponent layout with E (single) or D
// (double).
// Infinity and NaN, which the program never produces, give " INF", "-INF"
// and " NAN".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace wegplot {

// The longest number text of any type ("-1.234567890123456D-308" is 23).
inline constexpr std::size_t kMaxNumberTextLength = 32;
// The longest number text of a single: "-1.234567E-38".
inline constexpr std::size_t kMaxSingleTextLength = 13;

// Writes the number text to out (at least kMaxNumberTextLength bytes) and
// returns its length. The fast paths.
std::size_t FormatNumberText(char* out, std::int64_t value);
std::size_t FormatNumberText(char* out, float value);
std::size_t FormatNumberText(char* out, double value);

std::string NumberText(std::int16_t value);
std::string NumberText(std::int32_t value);
std::string NumberText(std::int64_t value);
std::string NumberText(float value);
std::string NumberText(double value);

}  // namespace wegplot
