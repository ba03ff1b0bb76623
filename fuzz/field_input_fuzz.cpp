// The line and field input, and the names and titles of the point file, on
// arbitrary input.
//
// The first two bytes choose eight reads (two bits each: line, string
// field, number field, 16-bit number field), repeated over the rest of the
// input read as a file, until a read fails. Every read must stay inside the
// bytes (the sanitizers watch that) and:
//   - consume at least one byte, or fail;
//   - fail with 62 exactly when nothing is left (a field: nothing but
//     blanks), with 5 only when more than 32767 bytes are left, and with
//     6 or 13 only when it reads a number;
//   - give no NUL and no more than 32767 characters.
//
// The same bytes, without NULs and Ctrl-Zs (a read never gives those), are
// then written as a waypoint name and as a route title into a point file
// before a track record, and read back. All records must come back whole,
// none cut, joined or invented. A text is written as it is exactly when
// reading it back as a string field, with what follows it in its record
// (CR LF after a name, the comma after a title), ends right there; it then
// comes back as that read gives it. Otherwise it is quoted and comes back
// with its double quotes turned into apostrophes.
//   "\x00\x00" "A,B" -> line reads: "A,B", then 62; name and title written
//                        as "A,B" (quoted), back as A,B
//   "\x00\x00" " AB\n" -> name quoted (the LF then CR LF would join the next
//                        line), back as " AB\n"; title as it is, back as AB
//
// The same bytes read as a point file by Read, with its shortcuts for track
// points, and by the field rules alone give the same records, leave the
// file at the same places and fail alike. And read as a track point line,
// the reading in the receivers' columns, where it takes the line, gives
// what the blank scan and the general parsing give.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "input/point_file_writer.h"
#include "input/record_parsers.h"
#include "platform/failure.h"
#include "platform/input_file.h"
#include "platform/output_file.h"
#include "textio/field_input.h"

namespace wegplot::fuzz {
namespace {

constexpr std::size_t kChoiceBytes = 2;
constexpr int kReadsChosen = 8;
constexpr unsigned char kCtrlZByte = 26;
// A route title is what follows column 6 of a line.
constexpr std::size_t kMaxTitleLength = kMaxLineLength - 6;

enum class Read { kLine, kStringField, kNumberField, kShortNumberField };

bool OnlyBlanks(std::string_view bytes) {
  return bytes.find_first_not_of(' ') == std::string_view::npos;
}

void CheckText(const std::string& text) {
  FuzzCheck(text.find('\0') == std::string::npos, "no NUL in a text read");
  FuzzCheck(text.size() <= kMaxLineLength, "no text read longer than 32767");
}

void CheckReads(std::uint16_t choices, std::string_view bytes) {
  InputFile file(InputFile::FromMemory{}, bytes);
  std::string text;
  for (int n = 0;; n = (n + 1) % kReadsChosen) {
    const std::string_view left = file.Available();
    FuzzCheck(AtEndOfFile(file) == left.empty(), "end of file exactly when nothing is left");
    const auto read = static_cast<Read>((choices >> (2 * n)) & 3);
    int code = 0;
    try {
      double number;
      std::int16_t short_number;
      switch (read) {
        case Read::kLine: ReadLine(file, text); CheckText(text); break;
        case Read::kStringField: ReadStringField(file, text); CheckText(text); break;
        case Read::kNumberField: ReadNumberField(file, number); break;
        case Read::kShortNumberField: ReadNumberField(file, short_number); break;
      }
    } catch (const Failure& failure) {
      code = failure.code();
    }
    const bool nothing_left = read == Read::kLine ? left.empty() : OnlyBlanks(left);
    FuzzCheck((code == kInputPastEndOfFile) == nothing_left, "62 exactly when nothing is left");
    if (code == kIllegalFunctionCall) {
      FuzzCheck(left.size() > kMaxLineLength, "5 only past 32767 bytes");
    }
    if (code == kOverflow || code == kTypeMismatch) {
      FuzzCheck(read == Read::kNumberField || read == Read::kShortNumberField,
                "6 and 13 only from a number");
    }
    FuzzCheck(code == 0 || code == kInputPastEndOfFile || code == kIllegalFunctionCall ||
                  code == kOverflow || code == kTypeMismatch,
              "no other failure");
    if (code != 0) return;
    FuzzCheck(file.Available().size() < left.size(), "every read consumes");
  }
}

// The text as the quoted form of the point file gives it back: A"B -> A'B.
std::string QuotesToApostrophes(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '"') c = '\'';
  }
  return out;
}

// Reading `text` then `after` as one string field stops right behind
// `after`; `value` is what the read gives.
//   ("RIVER", "\r\n") -> true, RIVER     (" A", ",") -> true, A
//   ("A,B", "\r\n")   -> false           ("AB\n", "\r\n") -> false
bool EndsInPlace(std::string_view text, std::string_view after, std::string& value) {
  InputFile in(InputFile::FromMemory{}, std::string(text) + std::string(after) + "X");
  try {
    ReadStringField(in, value);
  } catch (const Failure&) {
    return false;
  }
  return in.Available() == "X";
}

void CheckPointFile(std::string_view text) {
  const std::string name = ScratchFolder().path + "/" + kPointFileName;
  {
    OutputFile out(name);
    PointRecord record;
    record.kind = RecordKind::kWaypoint;
    record.latitude = 40.25;
    record.longitude = -75.5;
    record.text = text;
    WritePointRecord(out, record);
    record = PointRecord{};
    record.kind = RecordKind::kRouteHeader;
    record.text = text;
    record.route_number = 3.0f;
    WritePointRecord(out, record);
    record = PointRecord{};
    record.kind = RecordKind::kTrackPoint;
    record.latitude = 1.5;
    record.longitude = -2.5;
    WritePointRecord(out, record);
    out.Close();
  }
  // The file is one of four: name and title each as they are or quoted.
  const std::string bytes = ReadBytes(name);
  // Built by append: gcc 12 warns falsely (-Wrestrict) on "literal" + string.
  const std::string forms[2] = {std::string(text),
                                std::string(1, '"').append(QuotesToApostrophes(text)).append(1, '"')};
  int name_form = -1;
  int title_form = -1;
  for (int n = 0; n < 2; ++n) {
    for (int t = 0; t < 2; ++t) {
      if (bytes == "W, 40.25 ,-75.5 ," + forms[n] + "\r\nTitle," + forms[t] +
                       ", 3 \r\nT, 1.5 ,-2.5 \r\n") {
        name_form = n;
        title_form = t;
      }
    }
  }
  FuzzCheck(name_form >= 0, "name and title written as they are or quoted");
  std::string name_read;
  std::string title_read;
  FuzzCheck((name_form == 0) == EndsInPlace(text, "\r\n", name_read),
            "a name is unquoted exactly when reading it back ends at its end");
  FuzzCheck((title_form == 0) == EndsInPlace(text, ",", title_read),
            "a title is unquoted exactly when reading it back ends at its end");

  InputFile in(name);
  PointFileReader reader(in);
  PointRecord waypoint;
  PointRecord title;
  PointRecord track;
  std::string waypoint_name;
  std::string title_text;
  try {
    waypoint = reader.Read();
    waypoint_name = waypoint.text;
    title = reader.Read();
    title_text = title.text;
    track = reader.Read();
  } catch (const Failure&) {
    FuzzCheck(false, "the point file reads back");
  }
  FuzzCheck(waypoint.kind == RecordKind::kWaypoint && waypoint.latitude == 40.25 &&
                waypoint.longitude == -75.5,
            "the waypoint record comes back");
  FuzzCheck(title.kind == RecordKind::kRouteHeader && title.route_number == 3,
            "the title record comes back");
  FuzzCheck(track.kind == RecordKind::kTrackPoint && track.latitude == 1.5 && track.longitude == -2.5,
            "the track record after them comes back");
  FuzzCheck(reader.AtEnd(), "no record invented");
  const std::string quoted_back = QuotesToApostrophes(text);
  FuzzCheck(waypoint_name == (name_form == 0 ? name_read : quoted_back),
            "the name comes back as it was written");
  FuzzCheck(title_text == (title_form == 0 ? title_read : quoted_back),
            "the title comes back as it was written");
}

// Every record a reading gives (numbers by their bits), where the file
// stands after it, and the failure that ends it.
std::string PointFileTrace(std::string_view bytes, bool by_rules) {
  InputFile file(InputFile::FromMemory{}, bytes);
  PointFileReader reader(file);
  std::string trace;
  try {
    do {
      const PointRecord& r = by_rules ? reader.ReadByRules() : reader.Read();
      trace += std::to_string(static_cast<int>(r.kind)) + " " +
               std::to_string(std::bit_cast<std::uint64_t>(r.latitude)) + " " +
               std::to_string(std::bit_cast<std::uint64_t>(r.longitude)) + " " +
               std::string(r.text) + " " + std::to_string(r.route_number) + " | " +
               std::to_string(file.Available().size()) + "\n";
    } while (!reader.AtEnd());
  } catch (const Failure& failure) {
    trace += "failure " + std::to_string(failure.code());
  }
  return trace;
}

}  // namespace

void FuzzInput(std::string_view input) {
  if (input.size() < kChoiceBytes) return;
  const auto choices = static_cast<std::uint16_t>(static_cast<unsigned char>(input[0]) |
                                                  static_cast<unsigned char>(input[1]) << 8);
  const std::string_view bytes = input.substr(kChoiceBytes);
  CheckReads(choices, bytes);
  FuzzCheck(PointFileTrace(bytes, false) == PointFileTrace(bytes, true),
            "a point file reads alike with and without the shortcuts");

  std::string text;
  for (const char c : bytes) {
    if (c != '\0' && static_cast<unsigned char>(c) != kCtrlZByte) text.push_back(c);
  }
  if (text.size() > kMaxTitleLength) text.resize(kMaxTitleLength);
  CheckPointFile(text);
}

}  // namespace wegplot::fuzz
