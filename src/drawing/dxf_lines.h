// The short runs of lines that the entities of a drawing are put together
// from, each held in a fixed array so that it is always copied whole: a
// copy of known size compiles to a few stores, where a copy of the text's
// own length would be a call. Only the first Size() bytes count.
//
//   FreeLine(0.5f)             -> " .5 \r\n"   (F form: trailing blank)
//   NumberLine(0.5f)           -> " .5\r\n"    (N form)
//   EntityHead("LINE", "TRACK") -> "0\r\nLINE\r\n8\r\nTRACK\r\n10\r\n"
#pragma once

#include <cstddef>
#include <string_view>

#include "textio/number_text.h"

namespace wegplot {

// The layers of a drawing, whatever its coordinates: the track, the
// waypoints, and a layer per route (ROUTE-3) with its title (ROUTE: LAKE).
inline constexpr std::string_view kTrackLayer = "TRACK";
inline constexpr std::string_view kWaypointLayer = "WAYPOINT";
inline constexpr std::string_view kRouteLayerPrefix = "ROUTE-";
inline constexpr std::string_view kRouteTitlePrefix = "ROUTE: ";

class Piece {
 public:
  static constexpr std::size_t kCapacity = 32;

  std::size_t Size() const { return length_; }
  std::string_view View() const { return {text_, length_}; }
  // All kCapacity bytes, to be copied whole.
  const char* Data() const { return text_; }

 protected:
  // Appends text; the caller keeps the whole within kCapacity.
  void Append(std::string_view text);

  char text_[kCapacity] = {};
  unsigned char length_ = 0;
};

// The F form of a value as its whole value line: the number text, one
// trailing blank, CR LF.  0.5f -> " .5 \r\n"
// Formatted in place: the array has the room any number text needs.
static_assert(kMaxNumberTextLength <= Piece::kCapacity);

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

// The longest layer name an entity head takes: "ROUTE-" and a 16-bit
// number with its sign, "ROUTE--32768".
inline constexpr std::size_t kMaxLayerLength = 12;

// The lines that open an entity up to its first position group: group 0
// with the entity name (at most "CIRCLE" long), group 8 with the layer (at
// most kMaxLayerLength long), and the 10 of the X value.
//   EntityHead("LINE", "TRACK") -> "0\r\nLINE\r\n8\r\nTRACK\r\n10\r\n"
class EntityHead : public Piece {
 public:
  static constexpr std::size_t kMaxEntityLength = 6;
  static_assert(3 + kMaxEntityLength + 5 + kMaxLayerLength + 6 <= kCapacity);
  EntityHead(std::string_view entity, std::string_view layer);
};

}  // namespace wegplot
