// The field parsers of pass 1: each cuts one classified line at its blanks,
// turns hemisphere, degrees and minutes into signed decimal degrees and
// gives back the record it parsed. They read nothing but the line and its
// blanks and write nothing.
//
//   "T  S12 34.500 W045 06.000 x"  ScanSpaces -> 2 3 7 14 19 26
//                                  ParseTrackPoint -> T -12.575, -45.1
//   "W  RIVER  N40 15.000 W075 30.000 x" -> W 40.25, -75.5, "RIVER"
//   "R  03 LAKE LOOP"                    -> Title "LAKE LOOP", 3
// A missing blank fails with 5.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "input/point_file.h"

namespace wegplot {

inline constexpr int kMaxSpacePositions = 15;

// Entry i (1-based, index 0 unused) is the 1-based column of the i-th blank;
// entries after the last recorded blank are 0.
struct SpacePositions {
  std::array<std::int16_t, kMaxSpacePositions + 1> entries{};
  std::int16_t operator[](int index) const { return entries[index]; }
};

// The text of `line` from 1-based `column` of `length` characters: empty
// when the column lies beyond the end, cut at the end of the line. A column
// below 1 or a negative length fails with 5.
//   CutText("T  S12 34.5", 5, 2) -> "12"    CutText("ABC", 3, 9) -> "C"
//   CutText("ABC", 9, 2) -> ""              CutText("ABC", 1, -1) -> Failure{5}
std::string_view CutText(std::string_view line, int column, int length);

// Degrees plus minutes / 60 from two number texts, summed in extended
// precision and rounded once to double, negated when `negate`. A result
// beyond the range of a double fails with 6.
//   PositionFromTexts("12", "34.500", true) -> -12.575
double PositionFromTexts(std::string_view degrees, std::string_view minutes, bool negate);

// The positions of degree and minute texts already read, for a run of
// track points: a track repeats its latitudes and longitudes (the minutes
// carry three decimals). A fixed direct-mapped table keyed by the two texts
// themselves (each of at most kMaxKeyLength characters; longer ones are
// read every time), so memory stays flat: texts that meet others in their
// slot are read anew and take the slot over. A text pair that fails is
// never kept, so it fails again.
//   memo.FromTexts("12", "34.500", true)  -> -12.575 (read, kept)
//   memo.FromTexts("12", "34.500", false) ->  12.575 (from its slot)
class PositionMemo {
 public:
  static constexpr int kSlotBits = 13;
  static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
  static constexpr std::size_t kMaxKeyLength = 7;

  PositionMemo();

  // PositionFromTexts(degrees, minutes, negate): the same value or failure.
  double FromTexts(std::string_view degrees, std::string_view minutes, bool negate);
  // The same, the texts' keys already packed (Pack).
  double FromPacked(std::uint64_t degrees_key, std::uint64_t minutes_key,
                    std::string_view degrees, std::string_view minutes, bool negate);

  // Asks for the slot of two packed texts to be fetched into the cache, for
  // a lookup soon after: only a hint, any keys will do.
  void Prefetch(std::uint64_t degrees_key, std::uint64_t minutes_key) const {
    __builtin_prefetch(&slots_[SlotOf(degrees_key, minutes_key)]);
  }

  // The slot of two packed texts (multiplicative hashing of HashOf).
  static std::size_t SlotOf(std::uint64_t degrees_key, std::uint64_t minutes_key);
  // A hash of two packed texts, for this table and others.
  static std::uint64_t HashOf(std::uint64_t degrees_key, std::uint64_t minutes_key) {
    return (degrees_key * kGoldenRatioMultiplier) ^ minutes_key;
  }
  // A text of at most kMaxKeyLength characters as one word: its length in
  // the low byte, its bytes above. False for a longer text.
  static bool Pack(std::string_view text, std::uint64_t& key);

 private:
  struct Slot {
    std::uint64_t degrees_key;
    std::uint64_t minutes_key;
    double value;  // not negated
  };
  // A length byte of 0xFF: no packed text has it.
  static constexpr std::uint64_t kEmptyKey = ~std::uint64_t{0};

  std::unique_ptr<Slot[]> slots_;  // kSlots of them, 192 KiB, made once
};

// The blanks a track point's parsing reads: the first six.
inline constexpr int kTrackPointSpaces = 6;

// Records the first `wanted` (1 to 15) blanks of the line; the last column
// is never examined.   ScanSpaces("a b c d", spaces, 2) -> 2 4
void ScanSpaces(std::string_view line, SpacePositions& spaces, int wanted = kMaxSpacePositions);
// The record of a line that begins "T  ", "W  " (outside and inside a route
// block) or "R  ", its name or title cut from the line. spaces must have
// been scanned from the same line.
PointRecord ParseTrackPoint(std::string_view line, const SpacePositions& spaces);
// The same record, its latitude and longitude read through the memos.
PointRecord ParseTrackPoint(std::string_view line, const SpacePositions& spaces,
                            PositionMemo& latitudes, PositionMemo& longitudes);
// A track point line whose first six blanks stand where receivers put them,
// at columns 2, 3, 7, 14, 19 and 26, the line going on past column 26:
//   "T  N47 14.983 E008 32.995 2026-06-14 ..."
// Gives the record ParseTrackPoint gives it with the memos, found by whole
// words without a scan for blanks; false, touching nothing, for any other
// line (which ScanSpaces and ParseTrackPoint then take).
// Gives the hashes of its position texts too (PositionMemo::HashOf).
bool ParseTrackPointInFixedColumns(std::string_view line, PositionMemo& latitudes,
                                   PositionMemo& longitudes, PointRecord& record,
                                   PositionHashes& hashes);
// For the line that starts `ahead`, read soon after: the slots its texts
// would have in the memos, were it in those columns, asked for ahead
// (PositionMemo::Prefetch), and the hashes its parsing would give; false
// when ahead is too short to hold such a line. Reads nothing beyond ahead;
// changes nothing.
bool PrefetchTrackPointInFixedColumns(std::string_view ahead, const PositionMemo& latitudes,
                                      const PositionMemo& longitudes, PositionHashes& hashes);
PointRecord ParseWaypoint(std::string_view line, const SpacePositions& spaces);
PointRecord ParseRouteWaypoint(std::string_view line, const SpacePositions& spaces);
PointRecord ParseRouteHeader(std::string_view line, const SpacePositions& spaces);

}  // namespace wegplot
