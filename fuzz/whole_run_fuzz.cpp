// The whole run on arbitrary input. The bytes before the first LF are the
// command tail, the bytes after it are WEG.DAT; with no LF, the bytes are
// the tail and there is no WEG.DAT.
//
//   "UNITS=KM\nT  N36 12.000 W115 18.000 x\r\n" -> tail "UNITS=KM", a track line
//
// Checks, in a scratch folder, with a console that draws into its screen
// model only:
//   - the run ends in exactly one documented way, told by its screen and
//     files, and the exit status is that way's: 0 "completed!", 3 "No valid
//     data present", 2 the scale range error, 1 an error trap (the second
//     trap's report naming a failure the data can cause: 5, 6, 13 or 62) or
//     the standard failure message of a SCALE= value that does not read;
//   - WEG.DAT is unchanged (or still missing), and no file but the run's four
//     is left in the folder;
//   - after a run that says "completed!": status 0, no WEGPLOT.$$$ and no
//     WEGPLOT.ER$, and WEG.DXF is a drawing of CR LF lines and group pairs
//     that ends with 0/ENDSEC/0/EOF, whose entities match the counts on the
//     screen;
//   - after "No valid data present": no WEG.DXF.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/run.h"
#include "control/error_traps.h"
#include "control/screen.h"
#include "drawing/plane_pass.h"
#include "fuzz_support.h"
#include "input/pass1.h"
#include "input/point_file.h"
#include "platform/console.h"
#include "platform/failure.h"

namespace wegplot::fuzz {
namespace {

constexpr std::string_view kPassTwoMessage = "Writing output file (WEG.DXF)... completed!";
constexpr std::string_view kNoDataMessage = "No valid data present - processing halted.";
constexpr std::string_view kScaleRangeMessage =
    "Scale must be in the range of 0.1:1 to 1:1,000,000.";
constexpr std::string_view kMissingDataMessage = "    Error:  Input data file WEG.DAT not found.";
constexpr std::string_view kSecondTrapReport = "Handler 2\r\nError Code: ";
constexpr std::string_view kDrawingEnd = "0\r\nENDSEC\r\n0\r\nEOF\r\n";
constexpr std::string_view kRouteTitlePrefix = "ROUTE: ";
constexpr int kErrorFileWrittenRow = 12;
// The settings line of the progress screen: row 11, from column 40.
constexpr int kPlottingRow = 11;
constexpr int kPlottingColumn = 40;
// Lines before the first entity: the HEADER section and the ENTITIES opening.
constexpr std::size_t kHeaderLines = 28;
constexpr std::size_t kEndLines = 4;

std::string RowFrom(const Console& console, int row, int column) {
  std::string text = console.RowText(row).substr(static_cast<std::size_t>(column - 1));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The count that pass 1 left on the screen at column 22 of the row, before
// the parameters at column 40; a kind never met shows no count.
std::int64_t ScreenCount(const Console& console, int row) {
  std::string text = console.RowText(row).substr(kCountColumn - 1, kPlottingColumn - kCountColumn);
  text.erase(text.find_last_not_of(' ') + 1);
  if (text.empty()) return 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  FuzzCheck(end != text.c_str() && *end == '\0' && value > 0, "a count on the screen");
  return value;
}

// WEG.DXF cut at its CR LF line ends; false when a CR or LF stands anywhere
// else, or the file does not end in CR LF.
bool SplitLines(const std::string& bytes, std::vector<std::string_view>& lines) {
  std::string_view rest(bytes);
  while (!rest.empty()) {
    const std::size_t end = rest.find_first_of("\r\n");
    if (end == std::string_view::npos || rest.substr(end, 2) != "\r\n") return false;
    lines.push_back(rest.substr(0, end));
    rest.remove_prefix(end + 2);
  }
  return true;
}

struct EntityCounts {
  // (entity, layer) -> how many; route layers are all counted as "ROUTE".
  std::map<std::pair<std::string, std::string>, std::int64_t> by_kind;
  std::int64_t route_titles = 0;

  std::int64_t Of(const std::string& entity, const std::string& layer) const {
    const auto found = by_kind.find({entity, layer});
    return found == by_kind.end() ? 0 : found->second;
  }
};

// The entities between the header and the end, read as group code / value
// pairs: each starts with group 0 naming it and group 8 naming its layer.
EntityCounts CountEntities(const std::vector<std::string_view>& lines) {
  FuzzCheck(lines.size() >= kHeaderLines + kEndLines, "drawing has header and end");
  FuzzCheck(lines[0] == "0" && lines[1] == "SECTION" && lines[5] == "HEADER",
            "drawing begins with the HEADER section");
  FuzzCheck(lines[kHeaderLines - 2] == "2" && lines[kHeaderLines - 1] == "ENTITIES",
            "ENTITIES section after the header");
  const std::size_t end = lines.size() - kEndLines;
  FuzzCheck((end - kHeaderLines) % 2 == 0, "entities are group pairs");
  EntityCounts counts;
  std::size_t i = kHeaderLines;
  while (i < end) {
    FuzzCheck(lines[i] == "0" && i + 3 < end && lines[i + 2] == "8",
              "an entity starts with group 0 and its layer in group 8");
    const std::string entity(lines[i + 1]);
    FuzzCheck(entity == "POINT" || entity == "CIRCLE" || entity == "TEXT" || entity == "LINE",
              "a known entity");
    std::string layer(lines[i + 3]);
    if (layer != "TRACK" && layer != "WAYPOINT") layer = "ROUTE";
    ++counts.by_kind[{entity, layer}];
    for (i += 4; i < end && lines[i] != "0"; i += 2) {
      const std::string_view code = lines[i];
      FuzzCheck(code == "10" || code == "20" || code == "11" || code == "21" || code == "40" ||
                    code == "1" || code == "7",
                "a known group code");
      if (code == "1" && layer == "ROUTE" && entity == "TEXT" &&
          lines[i + 1].starts_with(kRouteTitlePrefix)) {
        ++counts.route_titles;
      }
    }
  }
  return counts;
}

// Some row of the screen reads exactly `text` (trailing blanks trimmed).
bool ScreenHasRow(const Console& console, std::string_view text) {
  for (int row = 1; row <= kScreenRows; ++row) {
    if (RowFrom(console, row, 1) == text) return true;
  }
  return false;
}

// Only `row` of the screen holds text, and it reads exactly `text`.
bool ScreenIsOneRow(const Console& console, int row, std::string_view text) {
  for (int r = 1; r <= kScreenRows; ++r) {
    if (RowFrom(console, r, 1) != (r == row ? text : std::string_view())) return false;
  }
  return true;
}

// The error code the second trap wrote into WEGPLOT.ER$, or 0.
int SecondTrapCode() {
  const std::string report = ReadBytes(kErrorReportName);
  if (!report.starts_with(kSecondTrapReport)) return 0;
  return std::atoi(report.c_str() + kSecondTrapReport.size());
}

std::int64_t Joins(std::int64_t points) { return points > 0 ? points - 1 : 0; }

void CheckCompletedRun(const Console& console, int status) {
  FuzzCheck(status == kStatusDrawingWritten, "status 0 after completed!");
  FuzzCheck(!Exists(kPointFileName), "WEGPLOT.$$$ removed after completed!");
  FuzzCheck(!Exists(kErrorReportName), "no WEGPLOT.ER$ after completed!");
  const std::string drawing = ReadBytes(kDrawingFileName);
  FuzzCheck(drawing.size() >= kDrawingEnd.size() &&
                drawing.compare(drawing.size() - kDrawingEnd.size(), kDrawingEnd.size(),
                                kDrawingEnd) == 0,
            "WEG.DXF ends with 0/ENDSEC/0/EOF");
  std::vector<std::string_view> lines;
  FuzzCheck(SplitLines(drawing, lines), "WEG.DXF is CR LF lines with no other CR or LF");
  const EntityCounts counts = CountEntities(lines);

  const std::int64_t waypoints = ScreenCount(console, kWaypointCountRow);
  const std::int64_t tracks = ScreenCount(console, kTrackCountRow);
  const std::int64_t routes = ScreenCount(console, kRouteCountRow);
  FuzzCheck(counts.Of("POINT", "WAYPOINT") == waypoints &&
                counts.Of("TEXT", "WAYPOINT") == waypoints &&
                counts.Of("CIRCLE", "WAYPOINT") == waypoints &&
                counts.Of("LINE", "WAYPOINT") == 0,
            "a POINT, a TEXT and a CIRCLE per waypoint");

  // "Plotting: CROSS w/o connecting lines."
  const std::string plotting = RowFrom(console, kPlottingRow, kPlottingColumn);
  constexpr std::string_view kPlotting = "Plotting: ";
  const std::size_t mode_end = plotting.find(' ', kPlotting.size());
  FuzzCheck(plotting.starts_with(kPlotting) && mode_end != std::string::npos,
            "the plotting line on the screen");
  const std::string mode = plotting.substr(kPlotting.size(), mode_end - kPlotting.size());
  const std::string lines_text = plotting.substr(mode_end + 1);
  FuzzCheck(mode == "POINT" || mode == "CIRCLE" || mode == "CROSS", "a plot mode on the screen");
  FuzzCheck(lines_text == "w/connecting lines." || lines_text == "w/o connecting lines.",
            "the line setting on the screen");
  const bool lines_on = lines_text == "w/connecting lines.";
  const std::int64_t marks = mode == "POINT" ? tracks : 0;
  const std::int64_t circles = mode == "CIRCLE" ? tracks : 0;
  const std::int64_t crosses = mode == "CROSS" ? tracks : 0;
  FuzzCheck(counts.Of("POINT", "TRACK") == marks && counts.Of("CIRCLE", "TRACK") == circles &&
                counts.Of("TEXT", "TRACK") == 0 &&
                counts.Of("LINE", "TRACK") == 2 * crosses + (lines_on ? Joins(tracks) : 0),
            "track entities as the plot mode and lines give");

  FuzzCheck(counts.Of("CIRCLE", "ROUTE") == routes &&
                counts.Of("TEXT", "ROUTE") == routes + counts.route_titles &&
                counts.Of("LINE", "ROUTE") == Joins(routes) && counts.Of("POINT", "ROUTE") == 0,
            "a CIRCLE and a TEXT per route waypoint, a LINE between them, a TEXT per title");
}

}  // namespace

void FuzzInput(std::string_view input) {
  const std::size_t line_feed = input.find('\n');
  const bool has_data = line_feed != std::string_view::npos;
  const std::string_view tail = input.substr(0, line_feed);
  const std::string_view weg_dat = has_data ? input.substr(line_feed + 1) : std::string_view();

  InScratchFolder folder;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
  if (has_data) WriteBytes(kDataFileName, weg_dat);

  int status;
  bool completed;
  bool no_data;
  {
    Console console(ConsoleOutput::kNone);
    status = RunWegplot(tail, console);
    console.Finish();
    // A trap may show the record line, which wraps and scrolls over the
    // screen, so any text from the data can stand anywhere. A completed run
    // sounds no bell, while every trap (and the scale range error and the
    // no-data message) does. Once the second trap has shown the record line
    // it writes "Error file written." at row 12, which is blank after the
    // no-data message. The command tail reaches the screen in capitals only,
    // so the scale range message (which has small letters) comes from the
    // program; the error value before it may scroll the screen, but the
    // cursor always ends at row 5. Before WEG.DAT is opened no file exists.
    // A bell character in a text that reaches the screen (the scale value, a
    // record line) sounds one bell more.
    completed = console.bells() == 0 &&
                RowFrom(console, kResultRow, kDrawingMessageColumn) == kPassTwoMessage;
    no_data = RowFrom(console, kResultRow, 1) == kNoDataMessage &&
              RowFrom(console, kErrorFileWrittenRow, 1).empty();
    const bool no_file_made = !Exists(kPointFileName) && !Exists(kErrorReportName);
    const bool scale_range_error = console.bells() >= 1 && no_file_made &&
                                   ScreenHasRow(console, kScaleRangeMessage) &&
                                   console.row() == 5 && console.column() == 1;
    const int trap_code = SecondTrapCode();
    const bool second_trap = trap_code != 0 && console.bells() >= 1 &&
                             RowFrom(console, kErrorFileWrittenRow, 1)
                                 .starts_with("Error file written.") &&
                             console.row() == 24 && console.column() == 1;
    const bool missing_data = !has_data && no_file_made && console.bells() == 1 &&
                              ScreenIsOneRow(console, 5, kMissingDataMessage);
    const bool unreadable_scale = no_file_made && console.bells() == 0 &&
                                  (ScreenIsOneRow(console, 1, "Overflow") ||
                                   ScreenIsOneRow(console, 1, "Type mismatch"));
    FuzzCheck(completed + no_data + scale_range_error + second_trap + missing_data +
                      unreadable_scale == 1,
              "the run ends in exactly one documented way");
    if (completed) CheckCompletedRun(console, status);
    if (no_data) FuzzCheck(status == kStatusNoValidData, "status 3 for no valid data");
    if (scale_range_error) {
      FuzzCheck(status == kStatusScaleRangeError, "status 2 for the scale range error");
    }
    if (second_trap || missing_data || unreadable_scale) {
      FuzzCheck(status == kStatusFailed, "status 1 for a trap or the standard failure message");
    }
    if (second_trap) {
      FuzzCheck(trap_code == kIllegalFunctionCall || trap_code == kOverflow ||
                    trap_code == kTypeMismatch || trap_code == kInputPastEndOfFile,
                "the second trap reports a failure the data can cause");
    }
  }
  if (no_data) FuzzCheck(!Exists(kDrawingFileName), "no WEG.DXF without valid data");

  if (has_data) {
    FuzzCheck(ReadBytes(kDataFileName) == weg_dat, "WEG.DAT unchanged");
  } else {
    FuzzCheck(!Exists(kDataFileName), "no WEG.DAT made");
  }
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    FuzzCheck(name == kDataFileName || name == kPointFileName || name == kDrawingFileName ||
                  name == kErrorReportName,
              "only the run's own files in the folder");
  }
}

}  // namespace wegplot::fuzz
