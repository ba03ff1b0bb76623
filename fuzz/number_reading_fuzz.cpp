// The number reading and the number text on arbitrary input.
//
// The input is read as a number text three ways, which must agree in
// value (to the bit), in whether it was whole, and in the error code:
//   - as it stands: clean decimals take the fast paths;
//   - after a blank: leading blanks change nothing, and no fast path takes
//     a text that begins with one, so this is the general reading;
//   - cut after 255 characters past its leading blanks, for a decimal
//     number: nothing beyond that window may count.
//   "0" x 255 + "1" -> 0 all three ways;  "  12.5" -> 12.5;  "5.5%" -> 13
//
// The number text's fast path must equal the exact expansion for every
// double and single made from the input's bytes (8 and 4 at a time) and
// for the value that the text reads as.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/failure.h"
#include "textio/number_text.h"
#include "textio/number_text_exact.h"
#include "textio/read_number.h"

namespace wegplot::fuzz {
namespace {

struct Outcome {
  int code = 0;  // the failure's code, or 0
  std::uint64_t bits = 0;
  bool whole = false;

  bool operator==(const Outcome&) const = default;
};

Outcome Read(std::string_view text) {
  Outcome outcome;
  try {
    const NumberReading reading = ReadNumberDetailed(text);
    std::memcpy(&outcome.bits, &reading.value, sizeof outcome.bits);
    outcome.whole = reading.whole;
  } catch (const Failure& failure) {
    outcome.code = failure.code();
  }
  return outcome;
}

bool IsLeadingGap(char c) { return c == ' ' || c == '\t' || c == '\n'; }

void CheckNumberText(double value) {
  FuzzCheck(NumberText(value) == NumberTextExact(value), "double number text == exact");
  const float single = static_cast<float>(value);
  FuzzCheck(NumberText(single) == NumberTextExact(single), "single number text == exact");
}

}  // namespace

void FuzzInput(std::string_view input) {
  const std::string text(input);

  const Outcome as_is = Read(text);
  FuzzCheck(as_is == Read(" " + text), "fast reading == general reading");
  std::size_t start = 0;
  while (start < text.size() && IsLeadingGap(text[start])) ++start;
  const bool decimal = start == text.size() || text[start] != '&';
  if (decimal && text.size() - start > kMaxNumberCharacters) {
    FuzzCheck(as_is == Read(text.substr(0, start + kMaxNumberCharacters)),
              "nothing after the 255-character window counts");
  }

  if (as_is.code == 0) {
    double value;
    std::memcpy(&value, &as_is.bits, sizeof value);
    CheckNumberText(value);
  }
  for (std::size_t i = 0; i + sizeof(double) <= input.size(); i += sizeof(double)) {
    double value;
    std::memcpy(&value, input.data() + i, sizeof value);
    FuzzCheck(NumberText(value) == NumberTextExact(value), "double number text == exact");
  }
  for (std::size_t i = 0; i + sizeof(float) <= input.size(); i += sizeof(float)) {
    float value;
    std::memcpy(&value, input.data() + i, sizeof value);
    FuzzCheck(NumberText(value) == NumberTextExact(value), "single number text == exact");
  }
}

}  // namespace wegplot::fuzz
