// The one way bytes of a drawing are made: a group is a code line and a
// value line, and each entity is written by one function here, whatever
// the drawing. A value line comes in one of three forms: the F form and the
// N form of a single (the plane drawing), or the fixed-point text of a
// double (a drawing in a coordinate system). Only writing: no file is read
// and no number parsed here.
//
//   FreeLine(0.5f)              -> " .5 \r\n"   (F form: trailing blank)
//   NumberLine(0.5f)            -> " .5\r\n"    (N form)
//   CoordinateLine(-0.5)        -> "-0.5\r\n"   (fixed point)
//   EntityHead("LINE", "TRACK") -> "0\r\nLINE\r\n8\r\nTRACK\r\n10\r\n"
//   WriteLine(out, heads, {x1, y1}, {x2, y2})
//     -> 0 LINE, 8 layer, 10 x1, 20 y1, 11 x2, 21 y2
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/buffered_output.h"
#include "textio/number_text.h"

namespace wegplot {

// The layers of a drawing, whatever its coordinates: the track, the
// waypoints, and a layer per route (ROUTE-3) with its title (ROUTE: LAKE).
inline constexpr std::string_view kTrackLayer = "TRACK";
inline constexpr std::string_view kWaypointLayer = "WAYPOINT";
inline constexpr std::string_view kRouteLayerPrefix = "ROUTE-";
inline constexpr std::string_view kRouteTitlePrefix = "ROUTE: ";
// The text style of every TEXT, and the one named in the header.
inline constexpr std::string_view kTextStyle = "STANDARD";

// The names of the entities a drawing holds, spelt out in one place
// (dxf_output.cpp).
namespace dxf_entity {
extern const std::string_view kPoint, kCircle, kText, kLine, kVertex, kPolyline, kSeqend;
}  // namespace dxf_entity

// The group codes the drawings use.
namespace dxf_code {
inline constexpr int kEntity = 0;  // also a section's or table's start and end
inline constexpr int kText = 1;
inline constexpr int kName = 2;
inline constexpr int kDescription = 3;
inline constexpr int kLineType = 6;
inline constexpr int kStyle = 7;
inline constexpr int kLayer = 8;
inline constexpr int kVariable = 9;
inline constexpr int kX = 10;
inline constexpr int kY = 20;
inline constexpr int kZ = 30;
inline constexpr int kEndX = 11;
inline constexpr int kEndY = 21;
inline constexpr int kSize = 40;  // radius, text height
inline constexpr int kEntitiesFollow = 66;
inline constexpr int kFlags = 70;
inline constexpr int kColour = 62;
inline constexpr int kComment = 999;
}  // namespace dxf_code

// The code line of a group: its decimal digits and CR LF.  10 -> "10\r\n"
// Made at compile time, so putting one is a copy of known size.
template <int Code>
struct CodeLine {
  static_assert(Code >= 0 && Code < 10000);
  static constexpr std::size_t kDigits = Code >= 1000 ? 4 : Code >= 100 ? 3 : Code >= 10 ? 2 : 1;
  static constexpr std::size_t kSize = kDigits + 2;
  static constexpr std::array<char, kSize> kText = [] {
    std::array<char, kSize> bytes{};
    int rest = Code;
    for (std::size_t i = kDigits; i-- > 0; rest /= 10) bytes[i] = static_cast<char>('0' + rest % 10);
    bytes[kDigits] = '\r';
    bytes[kDigits + 1] = '\n';
    return bytes;
  }();
  static constexpr std::string_view View() { return {kText.data(), kSize}; }
};

// A short line of fixed room, always copied whole, so that every copy of it
// has a size fixed when compiling. Only the first Size() bytes count.
// Pieces up to this size are copied whole, a copy of a size fixed when
// compiling; larger ones by their text's size.
inline constexpr std::size_t kWholeCopy = 64;

template <std::size_t Capacity>
class BasicPiece {
 public:
  BasicPiece(const BasicPiece&) = default;
  BasicPiece& operator=(const BasicPiece&) = default;

  static constexpr std::size_t kCapacity = Capacity;

  std::size_t Size() const { return length_; }
  std::string_view View() const { return {text_, length_}; }
  // All kCapacity bytes, to be copied whole.
  const char* Data() const { return text_; }

 protected:
  // Appends text. REQUIRES: the whole stays within kCapacity.
  void Append(std::string_view text) {
    assert(length_ + text.size() <= kCapacity);
    std::memcpy(text_ + length_, text.data(), text.size());
    length_ = static_cast<Length>(length_ + text.size());
  }
  using Length = std::conditional_t<(Capacity < 256), unsigned char, std::uint16_t>;

  // A piece copied whole is set all through; a larger one only as far as
  // its text.
  BasicPiece() {
    if constexpr (Capacity <= kWholeCopy) std::memset(text_, 0, Capacity);
  }

  char text_[kCapacity];
  Length length_ = 0;
};

using Piece = BasicPiece<32>;

// The F form of a value as its whole value line: the number text, one
// trailing blank, CR LF.  0.5f -> " .5 \r\n"
class FreeLine : public Piece {
 public:
  static_assert(kMaxSingleTextLength + 3 <= kCapacity);
  FreeLine() = default;
  explicit FreeLine(float value);
};

// The N form of a value as its whole value line: the number-to-text form,
// no trailing blank, CR LF.  0.5f -> " .5\r\n"
class NumberLine : public Piece {
 public:
  static_assert(kMaxSingleTextLength + 2 <= kCapacity);
  explicit NumberLine(float value);
};

// Room for any fixed-point coordinate text: a double's integer digits in full.
inline constexpr std::size_t kCoordinateRoom = 340;

// A coordinate or size in a coordinate system's unit as its value line:
// fixed decimals, rounded to a millionth, trailing zeros dropped, CR LF.
//   2680721.6291234 -> "2680721.629123\r\n"   -0.5 -> "-0.5\r\n"   12.0 -> "12\r\n"
class CoordinateLine : public BasicPiece<kCoordinateRoom + 2> {
 public:
  CoordinateLine() = default;
  explicit CoordinateLine(double value);
};

// The coordinate text alone, without its line end.  -0.5 -> "-0.5"
std::string CoordinateText(double value);

// The longest layer name an entity head takes: "ROUTE-" and a 16-bit
// number with its sign, "ROUTE--32768".
inline constexpr std::size_t kMaxLayerLength = 31;  // also the longest R12 layer name

// "ROUTE-" and the route number: 3 -> ROUTE-3, -2 -> ROUTE--2.
std::string RouteLayerName(std::int16_t route_number);

// The groups that open an entity up to its first position: group 0 with
// the entity name (at most kMaxEntityLength long), group 8 with the layer (at most
// kMaxLayerLength long), and the code line of the X value.
//   EntityHead("LINE", "TRACK") -> "0\r\nLINE\r\n8\r\nTRACK\r\n10\r\n"
class EntityHead : public BasicPiece<64> {
 public:
  static constexpr std::size_t kMaxEntityLength = 6;
  static_assert(3 + kMaxEntityLength + 5 + kMaxLayerLength + 6 <= kCapacity);
  EntityHead(std::string_view entity, std::string_view layer);
};

// The heads of the entities on one layer.
struct LayerHeads {
  explicit LayerHeads(std::string_view layer);
  // The layer's name, as the heads hold it.
  std::string_view Name() const;
  EntityHead point;
  EntityHead circle;
  EntityHead text;
  EntityHead line;
  EntityHead vertex;
};

// How much room a value line takes when put: a piece copied whole all of its
// capacity, a larger piece or any other text its size.
template <std::size_t N>
constexpr std::size_t RoomOf(const BasicPiece<N>& piece) {
  if constexpr (N <= kWholeCopy) {
    return N;
  } else {
    return piece.Size();
  }
}
inline std::size_t RoomOf(std::string_view text) { return text.size(); }

// Where an entity's bytes go, up to the end of the room reserved for it. A
// Piece of 32 goes in whole, and only its Size() counts: the next put
// overwrites the rest.
//   Cursor c(at, at + 40); c.Put(FreeLine(0.5f)); c.PutCode<20>();
//     -> " .5 \r\n20\r\n" at `at`, End() == at + 10
class Cursor {
 public:
  Cursor(char* at, [[maybe_unused]] char* limit) : at_(at) {
#ifndef NDEBUG
    limit_ = limit;
#endif
  }
  // A short piece goes in whole (a copy of known size), a long one by its size.
  template <std::size_t N>
  void Put(const BasicPiece<N>& piece) {
    if constexpr (N <= kWholeCopy) {
      assert(limit_ - at_ >= static_cast<std::ptrdiff_t>(N));
      std::memcpy(at_, piece.Data(), N);
      at_ += piece.Size();
    } else {
      Put(piece.View());
    }
  }
  void Put(std::string_view bytes) {
    assert(limit_ - at_ >= static_cast<std::ptrdiff_t>(bytes.size()));
    if (bytes.empty()) return;  // an empty view may hold no pointer
    std::memcpy(at_, bytes.data(), bytes.size());
    at_ += bytes.size();
  }
  template <int Code>
  void PutCode() {
    assert(limit_ - at_ >= static_cast<std::ptrdiff_t>(CodeLine<Code>::kSize));
    std::memcpy(at_, CodeLine<Code>::kText.data(), CodeLine<Code>::kSize);
    at_ += CodeLine<Code>::kSize;
  }
  char* End() const { return at_; }

 private:
  char* at_;
#ifndef NDEBUG
  char* limit_;  // for the asserts alone: a build for use keeps one pointer
#endif
};

// Collects the groups of a record and hands them to the file in one write,
// the same bytes in the same order. Commit() comes before anything that can
// fail other than the file itself (a value computed, the next read), so a
// failure leaves the file exactly as writing group by group would.
//
// Reserve makes room for a whole entity once and gives a Cursor, whose puts
// then copy without a check, and Close takes the cursor's end back.
class FileLines {
 public:
  static constexpr std::size_t kCapacity = 480;
  static_assert(kCapacity < BufferedOutput::kBufferSize, "a record goes into the file's room");

  explicit FileLines(BufferedOutput& out) : out_(out) { Begin(); }
  FileLines(const FileLines&) = delete;
  FileLines& operator=(const FileLines&) = delete;

  // Any bytes.
  void Add(std::string_view bytes) {
    if (bytes.size() > kCapacity - used_) {
      AddBeyond(bytes);
      return;
    }
    if (bytes.empty()) return;  // an empty view may hold no pointer
    std::memcpy(base_ + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  void Commit();
  // Room for `bytes` more: what is collected goes to the file first when
  // they would not fit behind it; an entity larger than the whole room (a
  // coordinate of hundreds of digits) is put together apart.
  Cursor Reserve(std::size_t bytes) {
    if (bytes > kCapacity - used_) return ReserveBeyond(bytes);
    return Cursor(base_ + used_, base_ + used_ + bytes);
  }
  // What a cursor from the last Reserve put joins what is collected.
  void Close(const Cursor& cursor);
  // Bytes put together elsewhere, handed to the file after what is
  // collected.
  void Pass(std::string_view bytes) {
    Commit();
    out_.Write(bytes);
    Begin();
  }

 private:
  // The record is put together straight in the file's buffer where it can
  // be (BufferedOutput::Room), else here and then written.
  void Begin() {
    char* const room = out_.Room();
    base_ = room != nullptr ? room : buffer_;
  }
  void AddBeyond(std::string_view bytes);
  Cursor ReserveBeyond(std::size_t bytes);

  BufferedOutput& out_;
  std::size_t used_ = 0;
  char* base_ = buffer_;
  std::string large_;  // an entity too large for the room, while it is put
  bool large_open_ = false;
  char buffer_[kCapacity];
};

// The groups of entities put together in memory, in the first `used` bytes
// of a buffer that only grows: Reserve and Close as FileLines has them,
// and Commit marks how far they are whole, for a failure to leave only the
// bytes before it (Finish).
class GatheredLines {
 public:
  GatheredLines(std::string& buffer, std::size_t& used)
      : buffer_(buffer), used_(used), committed_(used) {}
  Cursor Reserve(std::size_t bytes) {
    if (buffer_.size() - used_ < bytes) buffer_.resize(2 * buffer_.size() + bytes);
    return Cursor(buffer_.data() + used_, buffer_.data() + used_ + bytes);
  }
  void Close(const Cursor& cursor) {
    used_ = static_cast<std::size_t>(cursor.End() - buffer_.data());
  }
  void Add(std::string_view bytes) {
    Cursor at = Reserve(bytes.size());
    at.Put(bytes);
    Close(at);
  }
  void Commit() { committed_ = used_; }
  // What was committed stays gathered.
  void Finish() { used_ = committed_; }

 private:
  std::string& buffer_;
  std::size_t& used_;
  std::size_t committed_;
};

// Entities put together at the end of a string.
class StringLines {
 public:
  explicit StringLines(std::string& bytes) : bytes_(bytes) {}
  Cursor Reserve(std::size_t bytes) {
    const std::size_t at = bytes_.size();
    bytes_.resize(at + bytes);
    return Cursor(bytes_.data() + at, bytes_.data() + at + bytes);
  }
  void Close(const Cursor& cursor) {
    bytes_.resize(static_cast<std::size_t>(cursor.End() - bytes_.data()));
  }
  void Add(std::string_view bytes) { bytes_.append(bytes); }
  void Commit() {}

 private:
  std::string& bytes_;
};

// One group with a text value.  WriteGroup<2>(out, "LAYER") -> "2\r\nLAYER\r\n"
template <int Code, typename Out>
void WriteGroup(Out& out, std::string_view value) {
  Cursor at = out.Reserve(CodeLine<Code>::kSize + value.size() + 2);
  at.PutCode<Code>();
  at.Put(value);
  at.Put("\r\n");
  out.Close(at);
}
// One group with a value line of any form.
template <int Code, typename Out, std::size_t N>
void WriteGroup(Out& out, const BasicPiece<N>& value) {
  Cursor at = out.Reserve(CodeLine<Code>::kSize + RoomOf(value));
  at.PutCode<Code>();
  at.Put(value);
  out.Close(at);
}
// One group with a whole number, as "70","1".
template <int Code, typename Out>
void WriteGroup(Out& out, int value) {
  WriteGroup<Code>(out, std::string_view(std::to_string(value)));
}

// A value line of text read from the data: each CR and LF in it becomes a
// blank, so that no name or title can end its line early and add groups of
// its own.  "A\r\n0" -> "A  0\r\n"
template <typename Out>
void WriteTextLine(Out& out, std::string_view text) {
  for (std::size_t end; (end = text.find_first_of("\r\n")) != std::string_view::npos;) {
    out.Add(text.substr(0, end));
    out.Add(" ");
    text.remove_prefix(end + 1);
  }
  out.Add(text);
  out.Add("\r\n");
}

// The value line of a position's elevation, or none (empty): a drawing in
// three dimensions gives every position its Z group (30, an end's 31), a
// flat one none.
using ZLine = std::string_view;

// The X value line (the head ends with its code), the Y group, the Z group
// when there is one.
template <typename X, typename Y>
void PutPosition(Cursor& at, const X& x, const Y& y, ZLine z = {}) {
  at.Put(x);
  at.PutCode<dxf_code::kY>();
  at.Put(y);
  if (!z.empty()) {
    at.PutCode<dxf_code::kZ>();
    at.Put(z);
  }
}
template <typename X, typename Y>
constexpr std::size_t PositionRoom(const X& x, const Y& y, ZLine z = {}) {
  return RoomOf(x) + CodeLine<dxf_code::kY>::kSize + RoomOf(y) + CodeLine<dxf_code::kZ>::kSize +
         z.size();
}

// POINT: 0 POINT, 8 layer, 10 x, 20 y (30 z).
template <typename Out, typename X, typename Y>
void WritePoint(Out& out, const LayerHeads& heads, const X& x, const Y& y, ZLine z = {}) {
  Cursor at = out.Reserve(RoomOf(heads.point) + PositionRoom(x, y, z));
  at.Put(heads.point);
  PutPosition(at, x, y, z);
  out.Close(at);
}

// VERTEX of a polyline: 0 VERTEX, 8 layer, 10 x, 20 y; with a z, 30 z and
// 70 32, a vertex of a 3D polyline.
template <typename Out, typename X, typename Y>
void WriteVertex(Out& out, const LayerHeads& heads, const X& x, const Y& y, ZLine z = {}) {
  constexpr std::string_view k3dVertex = "70\r\n32\r\n";
  Cursor at = out.Reserve(RoomOf(heads.vertex) + PositionRoom(x, y, z) + k3dVertex.size());
  at.Put(heads.vertex);
  PutPosition(at, x, y, z);
  if (!z.empty()) at.Put(k3dVertex);
  out.Close(at);
}

// An entity with a position and a size (group 40): a CIRCLE and its
// radius, or the start of a TEXT and its height.
template <typename Out, typename X, typename Y, typename S>
void WriteSized(Out& out, const EntityHead& head, const X& x, const Y& y, const S& size,
                ZLine z = {}) {
  Cursor at = out.Reserve(RoomOf(head) + PositionRoom(x, y, z) +
                          CodeLine<dxf_code::kSize>::kSize + RoomOf(size));
  at.Put(head);
  PutPosition(at, x, y, z);
  at.PutCode<dxf_code::kSize>();
  at.Put(size);
  out.Close(at);
}

// CIRCLE: 0 CIRCLE, 8 layer, 10 x, 20 y (30 z), 40 radius.
template <typename Out, typename X, typename Y, typename R>
void WriteCircle(Out& out, const LayerHeads& heads, const X& x, const Y& y, const R& radius,
                 ZLine z = {}) {
  WriteSized(out, heads.circle, x, y, radius, z);
}

// TEXT that starts at its point: 0 TEXT, 8 layer, 10 x, 20 y, 40 height,
// 1 text (after `prefix`), 7 STANDARD; no justification or rotation. A
// height given as a function is computed only once the groups before it
// are committed, as computing it can fail.
template <typename Out, typename X, typename Y, typename H>
void WriteText(Out& out, const LayerHeads& heads, const X& x, const Y& y, const H& height,
               std::string_view text, std::string_view prefix = {}, ZLine z = {}) {
  if constexpr (std::is_invocable_v<const H&>) {
    WriteSized(out, heads.text, x, y, std::string_view(), z);
    out.Commit();
    out.Add(height().View());
  } else {
    WriteSized(out, heads.text, x, y, height, z);
  }
  out.Add(CodeLine<dxf_code::kText>::View());
  out.Add(prefix);
  WriteTextLine(out, text);
  WriteGroup<dxf_code::kStyle>(out, kTextStyle);
}

// LINE: 0 LINE, 8 layer, 10 x1, 20 y1 (30 z1), 11 x2, 21 y2 (31 z2).
template <typename Out, typename X1, typename Y1, typename X2, typename Y2>
void WriteLine(Out& out, const LayerHeads& heads, const X1& x1, const Y1& y1, const X2& x2,
               const Y2& y2, ZLine z1 = {}, ZLine z2 = {}) {
  constexpr int kEndZ = 31;
  Cursor at = out.Reserve(RoomOf(heads.line) + PositionRoom(x1, y1, z1) +
                          CodeLine<dxf_code::kEndX>::kSize + RoomOf(x2) +
                          CodeLine<dxf_code::kEndY>::kSize + RoomOf(y2) +
                          CodeLine<kEndZ>::kSize + z2.size());
  at.Put(heads.line);
  PutPosition(at, x1, y1, z1);
  at.PutCode<dxf_code::kEndX>();
  at.Put(x2);
  at.PutCode<dxf_code::kEndY>();
  at.Put(y2);
  if (!z2.empty()) {
    at.PutCode<kEndZ>();
    at.Put(z2);
  }
  out.Close(at);
}

// A cross through (x, y): a horizontal LINE from `left` to `right`, then a
// vertical one from `bottom` to `top`. The ends come from `ends`, called
// for the vertical stroke only once the horizontal one is committed, as
// computing an end can fail.
//   ends.Horizontal() -> {left, right}, ends.Vertical() -> {bottom, top}
template <typename Out, typename X, typename Y, typename Ends>
void WriteCross(Out& out, const LayerHeads& heads, const X& x, const Y& y, const Ends& ends,
                ZLine z = {}) {
  {
    const auto [left, right] = ends.Horizontal();
    WriteLine(out, heads, left, y, right, y, z, z);
  }
  out.Commit();
  const auto [bottom, top] = ends.Vertical();
  WriteLine(out, heads, x, bottom, x, top, z, z);
}

// POLYLINE head, whose VERTEXes follow: 0 POLYLINE, 8 layer, 66 1, and an
// elevation point at 0; a 3D polyline adds 70 8.
template <typename Out>
void WritePolylineHead(Out& out, std::string_view layer, bool three_d = false) {
  constexpr int k3dPolyline = 8;
  WriteGroup<dxf_code::kEntity>(out, dxf_entity::kPolyline);
  WriteGroup<dxf_code::kLayer>(out, layer);
  WriteGroup<dxf_code::kEntitiesFollow>(out, "1");
  WriteGroup<dxf_code::kX>(out, "0");
  WriteGroup<dxf_code::kY>(out, "0");
  WriteGroup<dxf_code::kZ>(out, "0");
  if (three_d) WriteGroup<dxf_code::kFlags>(out, k3dPolyline);
}

// The end of a polyline's VERTEXes: 0 SEQEND, 8 layer.
template <typename Out>
void WriteSeqend(Out& out, std::string_view layer) {
  WriteGroup<dxf_code::kEntity>(out, dxf_entity::kSeqend);
  WriteGroup<dxf_code::kLayer>(out, layer);
}

}  // namespace wegplot
