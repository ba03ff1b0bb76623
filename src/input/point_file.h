// The point file WEGPLOT.$$$ that carries the parsed records from pass 1 to
// pass 2: one comma-separated record a line, numbers in the free-format
// number form. One struct serves the parsers, the writing and the reading.
//
//   {kTrackPoint, -12.575, -45.1}             -> "T,-12.575 ,-45.1 \r\n"
//   {kWaypoint, 40.25, -75.5, "RIVER"}        -> "W, 40.25 ,-75.5 ,RIVER\r\n"
//   {kRouteWaypoint, 40.25, -75.5, "RIVER"}   -> "R, 40.25 ,-75.5 ,RIVER\r\n"
//   {kRouteHeader, text "LAKE LOOP", 3}       -> "Title,LAKE LOOP, 3 \r\n"
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "input/own_number_memo.h"
#include "platform/files.h"
#include "textio/field_input.h"
#include "textio/number_text_memo.h"

namespace wegplot {

inline constexpr const char* kPointFileName = "WEGPLOT.$$$";

// By tag: T, W, Title, R; kUnknown is any other tag met when reading.
enum class RecordKind { kTrackPoint, kWaypoint, kRouteHeader, kRouteWaypoint, kUnknown };

struct PointRecord {
  RecordKind kind = RecordKind::kUnknown;
  // Signed decimal degrees: track points, waypoints, route waypoints.
  double latitude = 0;
  double longitude = 0;
  // The name of a waypoint or route waypoint, the title of a route header;
  // the tag itself of an unknown record. Points into the line it was cut
  // from, or into the reader that read it.
  std::string_view text;
  // Route headers: a single as the header gives it; read back from the
  // point file, the whole 16-bit number the numeric field rules make of it.
  float route_number = 0;
};

// Hashes of the texts a record's latitude and longitude were read from, for
// memo tables to choose slots by before the values are known; any values
// will do. PositionHashes::Of gives those of the values themselves.
struct PositionHashes {
  std::uint64_t latitude = 0;
  std::uint64_t longitude = 0;
  static PositionHashes Of(const PointRecord& record) {
    return {std::bit_cast<std::uint64_t>(record.latitude),
            std::bit_cast<std::uint64_t>(record.longitude)};
  }
};

// Appends the record, one line (nothing for kUnknown).
//
// A name or title is written as it is unless reading it back as a string
// field would not end exactly where it ends: the read would cut the record,
// join the next one, or leave part of the text to be read as a further
// field. Such a text is written between double quotes, each double quote
// inside it turned into an apostrophe, so that no record is lost. A text
// that reads back in its place but differently is written as it is
// (texts shown as they stand, <sp> is a blank; what the reader gives back):
//   RIVER -> RIVER         <sp>LEAD -> <sp>LEAD (LEAD)    "Q" -> "Q" (Q)
//   A,B -> "A,B"           "X -> "'X"                     "A"<sp>B -> "'A'<sp>B"
// Names and titles come from reads, so they hold no NUL and no Ctrl-Z.
void WritePointRecord(OutputFile& file, const PointRecord& record);

// WritePointRecord for a run's stream of records: the same bytes in the same
// writes (so a full disk is met at the same byte), with the number texts of
// the positions kept in two memos, as a track repeats its latitudes and
// longitudes. One a coordinate: the two tables together (512 KiB) miss less
// than one table of twice the size that both share.
//   writer.Write({kTrackPoint, -12.575, -45.1}) -> "T,-12.575 ,-45.1 \r\n"
class PointFileWriter {
 public:
  explicit PointFileWriter(OutputFile& file) : file_(file) {}
  void Write(const PointRecord& record) { Write(record, PositionHashes::Of(record)); }
  // The same, the memo slots chosen by the hashes.
  void Write(const PointRecord& record, const PositionHashes& hashes);
  // Asks for the memo slots of a record to come to be fetched: a hint.
  void Prefetch(const PositionHashes& hashes) const {
    latitude_texts_.Prefetch(hashes.latitude);
    longitude_texts_.Prefetch(hashes.longitude);
  }

 private:
  OutputFile& file_;
  NumberTextMemo latitude_texts_;
  NumberTextMemo longitude_texts_;
};

// True when `text` followed by `after` (the CR LF after a name, the comma
// after a title), read as one string field, ends exactly behind `after`,
// whatever the read gives back.
//   after CR LF: "RIVER", " LEAD", "\"Q\"", "A\n\rB" -> true
//                "A,B", "\"AB", "\"A\" B", "A\rB", "AB\n" -> false
//   after ",":   "AB\n" -> true (a LF inside an unquoted field is dropped)
bool ReadsBackInPlace(std::string_view text, std::string_view after);

// Where the two number texts of a track point of the program's own shape
// stand in the read buffer, with their memo keys.
struct OwnTrackPoint {
  OwnNumberMemo::Key latitude;
  OwnNumberMemo::Key longitude;
  std::size_t latitude_at = 0;
  std::size_t longitude_at = 0;
  std::size_t end = 0;  // past the line end
};

// Reads the records of an open point file in order, by the field rules.
//   "X,junk\r\nT, 1 , 2 \r\n" -> {kUnknown "X"}, {kUnknown "junk"},
//                                {kTrackPoint 1, 2}, then AtEnd()
class PointFileReader {
 public:
  explicit PointFileReader(InputFile& file) : file_(file) {}

  // Reads the tag and, for the four known tags, the rest of the record; an
  // unknown tag reads nothing more. The record is valid until the next Read.
  // A track point as this program writes it, "T,<number> ,<number> \r\n"
  // whole in the read buffer, is parsed where it stands; anything else goes
  // to ReadByRules.
  const PointRecord& Read();
  // The same by the field rules alone: the one definition of what a record
  // reads as, and the reference Read is checked against. Both give the same
  // records, leave the file at the same place and fail alike.
  const PointRecord& ReadByRules();
  // True when no record is left (the end-of-file test of the field rules).
  bool AtEnd() { return AtEndOfFile(file_); }
  // A hash of the last record's latitude, for memo tables keyed by the
  // latitude: of its text when it was read in the program's own shape,
  // else of its value. It only spreads: equal latitudes may hash apart.
  std::uint64_t LatitudeHash() const { return latitude_hash_; }
  // A look at the next record, when it looks like a track point of the
  // program's own shape and is already in the read buffer: asks for the
  // memo slots its numbers will need to be fetched, and gives the
  // LatitudeHash its Read gives if it is of that shape (one that only
  // looks so is read otherwise, and hashed by its value); false otherwise.
  // Reads nothing from the file (so nothing before the first read) and
  // consumes nothing; the next Read takes up what it found.
  bool LookAhead(std::uint64_t& latitude_hash);

 private:
  // Read's shortcuts: true when they took a whole track point. The first
  // takes only the exact shape this program writes, by whole words; the
  // second any blanks and any number text, read by ReadNumber.
  bool ReadOwnTrackPoint();
  bool ReadTrackPointInPlace();

  InputFile& file_;
  std::string tag_;   // reused from record to record
  std::string text_;
  std::string number_;  // a number field's characters
  PointRecord record_;
  std::uint64_t latitude_hash_ = 0;
  // The last look ahead: where in the buffer, and what it found; looked_at_
  // is null once any read has followed.
  const char* looked_at_ = nullptr;
  OwnTrackPoint looked_;
  // The own-shape number texts read, one memo a coordinate.
  OwnNumberMemo latitudes_;
  OwnNumberMemo longitudes_;
};

}  // namespace wegplot
