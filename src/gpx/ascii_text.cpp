#include "gpx/ascii_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace wegplot::gpx {

namespace {

constexpr char kUnfit = '?';

bool IsPrintableAscii(unsigned char c) { return c >= 32 && c <= 126; }

// Eight bytes at a time: a byte is printable when it has no top bit, and
// gets none from subtracting 0x20 (below 32) or adding 1 (127). While all
// bytes are printable no borrow or carry crosses into the next byte; the
// first one that is not sets its own top bit.
bool AllPrintableAscii(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kTopBits = 0x8080808080808080;
  std::size_t i = 0;
  for (; i + sizeof(std::uint64_t) <= text.size(); i += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if (((word - 0x20 * kOnes) | (word + kOnes) | word) & kTopBits) return false;
  }
  for (; i < text.size(); ++i) {
    if (!IsPrintableAscii(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

// Drops what is not printable in place; iconv's ASCII output is below 128.
void DropControls(std::string& text) {
  text.erase(std::remove_if(text.begin(), text.end(),
                            [](char c) { return !IsPrintableAscii(static_cast<unsigned char>(c)); }),
             text.end());
}

constexpr std::size_t kLongestSequence = 4;

// How many bytes one bad sequence at `bytes` takes: its first byte and the
// continuation bytes (10xxxxxx) that follow it.
std::size_t BadSequenceLength(const char* bytes, std::size_t left) {
  std::size_t n = 1;
  while (n < left && n < kLongestSequence && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80) {
    ++n;
  }
  return n;
}

}  // namespace

AsciiTransliterator::AsciiTransliterator()
    : converter_(::iconv_open("ASCII//TRANSLIT", "UTF-8")),
      tables_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0))) {}

AsciiTransliterator::~AsciiTransliterator() {
  if (converter_ != reinterpret_cast<iconv_t>(-1)) ::iconv_close(converter_);
  if (tables_ != static_cast<locale_t>(0)) ::freelocale(tables_);
}

void AsciiTransliterator::Convert(std::string_view utf8, std::string& out) {
  if (AllPrintableAscii(utf8)) {
    out.assign(utf8);
    return;
  }
  ConvertWithIconv(utf8, out);
  DropControls(out);
}

std::string_view AsciiTransliterator::NonEmptyAsAscii(std::string_view utf8, std::string& buffer) {
  if (AllPrintableAscii(utf8)) return utf8;
  ConvertWithIconv(utf8, buffer);
  DropControls(buffer);
  return buffer;
}

void AsciiTransliterator::ConvertWithIconv(std::string_view utf8, std::string& out) {
  out.clear();
  if (std::all_of(utf8.begin(), utf8.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 128; })) {
    out.assign(utf8);  // controls only: DropControls does the rest
    return;
  }
  if (converter_ == reinterpret_cast<iconv_t>(-1)) {
    for (char c : utf8) out.push_back(static_cast<unsigned char>(c) < 128 ? c : kUnfit);
    return;
  }
  // The transliteration tables are those of the thread's locale.
  const locale_t previous =
      tables_ != static_cast<locale_t>(0) ? ::uselocale(tables_) : static_cast<locale_t>(0);
  ::iconv(converter_, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(utf8.data());
  std::size_t in_left = utf8.size();
  std::size_t used = 0;
  out.resize(utf8.size() + 16);
  while (in_left > 0) {
    char* to = out.data() + used;
    std::size_t to_left = out.size() - used;
    const std::size_t result = ::iconv(converter_, &in, &in_left, &to, &to_left);
    used = out.size() - to_left;
    if (result != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
    } else {
      // Not UTF-8 (EILSEQ) or cut short at the end (EINVAL): one '?' for
      // the sequence, and on after it.
      if (used == out.size()) out.resize(out.size() * 2);
      out[used++] = kUnfit;
      const std::size_t skip = BadSequenceLength(in, in_left);
      in += skip;
      in_left -= skip;
    }
  }
  out.resize(used);
  if (tables_ != static_cast<locale_t>(0)) ::uselocale(previous);
}

void TrimBlanks(std::string& text) {
  const std::size_t end = text.find_last_not_of(' ');
  if (end == std::string::npos) {
    text.clear();
    return;
  }
  text.erase(end + 1);
  text.erase(0, text.find_first_not_of(' '));
}

void WaypointName(std::string_view ascii, std::string& out) {
  out.assign(ascii);
  TrimBlanks(out);
  if (out.size() > kWaypointNameLength) out.resize(kWaypointNameLength);
  TrimBlanks(out);
}

void MakeRouteBlockSafe(std::string& text) {
  std::replace(text.begin(), text.end(), ',', ';');
  std::replace(text.begin(), text.end(), '"', '\'');
}

}  // namespace wegplot::gpx
