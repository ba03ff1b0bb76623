#include "drawing/dxf_output.h"

#include <charconv>
#include <cmath>

namespace wegplot {

namespace dxf_entity {
const std::string_view kPoint = "POINT";
const std::string_view kCircle = "CIRCLE";
const std::string_view kText = "TEXT";
const std::string_view kLine = "LINE";
const std::string_view kVertex = "VERTEX";
const std::string_view kPolyline = "POLYLINE";
const std::string_view kSeqend = "SEQEND";
}  // namespace dxf_entity

namespace {

// Coordinates are written to a millionth of the unit; beyond this size the
// millionths no longer fit a 64-bit count, and the shortest fixed-point
// text that reads back as the value is used.
constexpr double kMillionths = 1e6;
constexpr double kLargestFixedValue = 9e12;

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes `value` at `out` (kCoordinateRoom bytes); returns the end.
char* PutCoordinate(char* out, double value) {
  if (!(std::abs(value) < kLargestFixedValue)) {
    return std::to_chars(out, out + kCoordinateRoom, value, std::chars_format::fixed).ptr;
  }
  // -0 and what rounds to 0 write no sign.
  const double scaled = value * kMillionths;
  const auto signed_count = static_cast<std::int64_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
  if (signed_count < 0) *out++ = '-';
  std::uint64_t count = static_cast<std::uint64_t>(signed_count < 0 ? -signed_count : signed_count);
  // The digits, at least seven: one whole and six millionths.
  char digits[24];
  char* const end = digits + sizeof digits;
  char* at = end;
  while (count >= 100) {
    at -= 2;
    std::memcpy(at, kDigitPairs + 2 * (count % 100), 2);
    count /= 100;
  }
  if (count >= 10) {
    at -= 2;
    std::memcpy(at, kDigitPairs + 2 * count, 2);
  } else {
    *--at = static_cast<char>('0' + count);
  }
  while (end - at < 7) *--at = '0';
  const std::size_t whole = static_cast<std::size_t>(end - at) - 6;
  std::memcpy(out, at, whole);
  out += whole;
  std::size_t decimals = 6;
  while (decimals > 0 && end[static_cast<std::ptrdiff_t>(decimals) - 7] == '0') --decimals;
  if (decimals > 0) {
    *out++ = '.';
    std::memcpy(out, end - 6, decimals);
    out += decimals;
  }
  return out;
}

}  // namespace

FreeLine::FreeLine(float value) {
  std::size_t length = FormatNumberText(text_, value);
  text_[length++] = ' ';
  text_[length++] = '\r';
  text_[length++] = '\n';
  length_ = static_cast<Length>(length);
}

NumberLine::NumberLine(float value) {
  std::size_t length = FormatNumberText(text_, value);
  text_[length++] = '\r';
  text_[length++] = '\n';
  length_ = static_cast<Length>(length);
}

CoordinateLine::CoordinateLine(double value) {
  char* end = PutCoordinate(text_, value);
  *end++ = '\r';
  *end++ = '\n';
  length_ = static_cast<Length>(end - text_);
}

std::string CoordinateText(double value) {
  char digits[kCoordinateRoom];
  return std::string(digits, PutCoordinate(digits, value));
}

std::string RouteLayerName(std::int16_t route_number) {
  return std::string(kRouteLayerPrefix) + std::to_string(route_number);
}

EntityHead::EntityHead(std::string_view entity, std::string_view layer) {
  assert(entity.size() <= kMaxEntityLength);
  Append(CodeLine<dxf_code::kEntity>::View());
  // Cut only to guard the array: no caller passes longer names.
  Append(entity.substr(0, kMaxEntityLength));
  Append("\r\n");
  Append(CodeLine<dxf_code::kLayer>::View());
  Append(layer.substr(0, kMaxLayerLength));
  Append("\r\n");
  Append(CodeLine<dxf_code::kX>::View());
}

std::string_view LayerHeads::Name() const {
  // "0\r\nPOINT\r\n8\r\n" then the name, then "\r\n10\r\n".
  constexpr std::size_t kBefore = 3 + 5 + 2 + 3;
  constexpr std::size_t kAfter = 2 + 4;
  const std::string_view head = point.View();
  return head.substr(kBefore, head.size() - kBefore - kAfter);
}

LayerHeads::LayerHeads(std::string_view layer)
    : point(dxf_entity::kPoint, layer),
      circle(dxf_entity::kCircle, layer),
      text(dxf_entity::kText, layer),
      line(dxf_entity::kLine, layer),
      vertex(dxf_entity::kVertex, layer) {}

void FileLines::Commit() {
  const std::size_t used = used_;
  used_ = 0;
  if (base_ == buffer_) {
    out_.Write(std::string_view(buffer_, used));
  } else {
    out_.Wrote(used);
  }
  Begin();
}

void FileLines::Close(const Cursor& cursor) {
  if (large_open_) {
    large_open_ = false;
    out_.Write(std::string_view(large_.data(), static_cast<std::size_t>(cursor.End() - large_.data())));
    Begin();
    return;
  }
  assert(cursor.End() >= base_ + used_ && cursor.End() <= base_ + kCapacity);
  used_ = static_cast<std::size_t>(cursor.End() - base_);
}

// Bytes that do not fit behind what is collected: that goes first, then
// the bytes are collected, or written at once when they are longer than
// the whole room (a long name).
void FileLines::AddBeyond(std::string_view bytes) {
  Commit();
  if (bytes.size() > kCapacity) {
    out_.Write(bytes);
    Begin();
    return;
  }
  std::memcpy(base_, bytes.data(), bytes.size());
  used_ = bytes.size();
}

Cursor FileLines::ReserveBeyond(std::size_t bytes) {
  Commit();
  if (bytes <= kCapacity) return Cursor(base_, base_ + bytes);
  large_.resize(bytes);
  large_open_ = true;
  return Cursor(large_.data(), large_.data() + bytes);
}

}  // namespace wegplot
