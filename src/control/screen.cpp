/*
 * Lays out the run's messages at fixed rows and columns of the console. Record counts are not
 * written as they rise: CountRose keeps the latest value of each kind, and they reach the console
 * when it wants changes or before any other output. That is why the public output methods start
 * with ShowHeldCounts; a new one has to do the same, or a late count would move the cursor away
 * from its text. Trap screens clear the console first and then name the failure or give its code.
 */
#include "control/screen.h"

#include "platform/failure.h"
#include "textio/write_items.h"

namespace wegplot {

namespace {

// The failures the first trap names, with the words it names them by.
struct NamedFailure {
  int code;
  std::string_view text;
};
// "Input data file " + the input's name + " not found."
constexpr NamedFailure kFirstTrapNamedFailures[] = {
    {kFileNotFound, "Input data file "},
    {kDiskFull, "Insufficient disk space."},
    {kPathFileAccessError, "Path and/or File access error."},
};
// Kept apart from the table because the input's name goes between the two pieces.
constexpr std::string_view kNotFoundEnd = " not found.";

// Under the closing banner: where a run leaves the cursor.
constexpr int kPromptRow = 23;

// Both trap screens start their message here.
constexpr int kTrapMessageRow = 5;
constexpr int kTrapMessageColumn = 5;
// Columns 60 to 80 of the parameter row hold the coordinate system shown.
constexpr std::size_t kCrsShownLength = 21;

}  // namespace

// Counts still held when the screen goes away are written here, so the console must still be
// usable at that point.
Screen::~Screen() { ShowHeldCounts(); }

void Screen::NameFiles(std::string input, std::string drawing) {
  input_name_ = std::move(input);
  drawing_name_ = std::move(drawing);
  files_named_ = true;
}

// Does not write the held counts itself, so callers do that before their first call.
void Screen::WriteAt(int row, int column, std::string_view text) {
  console_.PlaceCursor(row, column);
  WriteText(console_, text);
}

// Every text but a count comes after the counts held back.
void Screen::Clear() {
  ShowHeldCounts();
  console_.Clear();
}

void Screen::ShowScaleRangeError(std::string_view value) {
  ShowHeldCounts();
  console_.Bell();
  console_.PlaceCursor(2, 1);
  WriteText(console_, "Scale Range Error: ");
  WriteText(console_, "< ");
  WriteText(console_, value);
  WriteText(console_, " >");
  EndLine(console_);
  WriteText(console_, "Scale must be in the range of 0.1:1 to 1:1,000,000.");
  EndLine(console_);
  console_.PlaceCursor(5, 1);
}

void Screen::DrawStaticScreen(const Settings& settings) {
  ShowHeldCounts();
  WriteAt(1, 15, "Garmin Route/Waypoint/Tracklog --> DXF Conversion");
  WriteAt(1, 70, kVersionText);
  WriteAt(2, 14, "+ + + + + + + + + + + + + + + + + + + + + + + + + +");
  EndLine(console_);
  WriteAt(5, 1, "Processing:");
  WriteAt(kCommentCountRow, 5, "Comment  Record:");
  WriteAt(kWaypointCountRow, 5, "Waypoint Record:");
  WriteAt(kTrackCountRow, 5, "Tracklog Record:");
  WriteAt(kRouteCountRow, 5, "Route(s) Record:");
  WriteAt(5, 35, "Parameters:");
  // Both labels are padded to 22 characters, columns 40 to 61, so the value written later at
  // column 60 overwrites their trailing blanks.
  WriteAt(7, 40, settings.crs.empty() ? "Conversion Units:     " : "Coordinate System:    ");
  WriteAt(9, 40, "Map Scale Factor:   1:");
  WriteAt(11, 40, "Plotting: ");
  WriteText(console_, TrackMarkKeyword(settings.track_mark));
  WriteText(console_, " ");
  WriteText(console_, settings.connect_lines ? "w/connecting lines." : "w/o connecting lines.");
  if (settings.crs.empty()) {
    WriteAt(13, 40, "Distances per WGS-84 Ellipsoid Model");
    WriteAt(7, 60, settings.units->name);
  } else {
    // As much of the system as the row holds.
    WriteAt(13, 40, "Positions transformed by PROJ");
    WriteAt(7, 60, std::string_view(settings.crs).substr(0, kCrsShownLength));
    // Which rule sized the symbols: a plot at the scale of row 9, or the
    // plane drawing's shares of the extents.
    WriteAt(15, 40, "Symbol Sizes:        ");
    WriteAt(15, 60, settings.scale_given ? "2.5 mm text on paper" : "from the extents");
  }
  // The label in row 9 starts at column 40 and is 22 characters long, so column 62 is the first
  // one behind its "1:".
  console_.PlaceCursor(9, 62);
  WriteNumber(console_, settings.scale_denominator);
}

// Overwrites an earlier held value of the same kind, so values that rise between two showings
// never reach the console.
void Screen::CountRose(Count count, std::int64_t value) {
  const int index = static_cast<int>(count);
  held_values_[index] = value;
  held_[index] = true;
  last_held_ = index;
  if (console_.WantsChanges()) {
    ShowHeldCounts();
    console_.Update();
  }
}

void Screen::ShowCount(int index, std::int64_t value) {
  // By Count: comments, waypoints, tracks, routes.
  static constexpr int kRows[kCountKinds] = {kCommentCountRow, kWaypointCountRow,
                                             kTrackCountRow, kRouteCountRow};
  console_.PlaceCursor(kRows[index], kCountColumn);
  WriteNumber(console_, value);
}

// Writes the count that rose last at the end, so the cursor stops where it would have without
// holding. With comments 4, waypoints 7 and comments 5 held in turn, waypoints 7 is written first,
// then comments 5; the 4 is dropped.
void Screen::ShowHeldCounts() {
  if (last_held_ < 0) return;
  for (int index = 0; index < kCountKinds; ++index) {
    if (held_[index] && index != last_held_) ShowCount(index, held_values_[index]);
  }
  ShowCount(last_held_, held_values_[last_held_]);
  // Together with the -1 below, marks everything as shown, so a second call writes nothing.
  held_.fill(false);
  last_held_ = -1;
}

// Leaves the cursor behind the "... " for ShowDrawingCompleted to continue the same line. Any
// output between the two, a shown count included, would put "completed!" in the wrong place.
void Screen::ShowDrawingStarted() {
  ShowHeldCounts();
  WriteAt(kResultRow, kDrawingMessageColumn, "Writing output file (");
  WriteText(console_, drawing_name_);
  WriteText(console_, ")... ");
  console_.Update();
}

void Screen::ShowDrawingCompleted() {
  ShowHeldCounts();
  WriteText(console_, "completed!");
  EndLine(console_);
}

void Screen::ShowNoValidData() {
  ShowHeldCounts();
  console_.Bell();
  WriteAt(kResultRow, 1, "No valid data present - processing halted.");
  EndLine(console_);
}

void Screen::ShowClosingBanner() {
  ShowHeldCounts();
  WriteAt(20, 1, files_named_ ? kNamedClosingNoticeLine1 : kClosingNoticeLine1);
  WriteAt(21, 1, files_named_ ? kNamedClosingNoticeLine2 : kClosingNoticeLine2);
  WriteAt(22, 1, "WEGPLOT ");
  WriteText(console_, kVersionText);
  EndLine(console_);
}

// Returns true if the code has a message of its own. FirstErrorTrap relies on this: true ends the
// trap, false makes it write the report with the code.
bool Screen::ShowFirstTrapError(int code) {
  // Written just before being cleared away, but needed: a count still held would otherwise land on
  // the trap screen later, at the latest from the destructor.
  ShowHeldCounts();
  console_.Clear();
  console_.Bell();
  WriteAt(kTrapMessageRow, kTrapMessageColumn, "Error:  ");
  for (const NamedFailure& named : kFirstTrapNamedFailures) {
    if (named.code != code) continue;
    if (code == kFileNotFound) {
      WriteText(console_, named.text);
      WriteText(console_, input_name_);
      WriteText(console_, kNotFoundEnd);
    } else if (code == kPathFileAccessError && (input_failed_ || output_failed_)) {
      // "Path and/or File access error (trip.dat)."
      WriteText(console_, named.text.substr(0, named.text.size() - 1));
      WriteText(console_, " (");
      WriteText(console_, input_failed_ ? input_name_ : drawing_name_);
      WriteText(console_, ").");
    } else {
      WriteText(console_, named.text);
    }
    EndLine(console_);
    return true;
  }
  WriteText(console_, "Error Code: ");
  WriteNumber(console_, code);
  EndLine(console_);
  return false;
}

// Shows the bare code even for failures the first trap would name, since the report that follows
// carries the details.
void Screen::ShowSecondTrapError(int code) {
  ShowHeldCounts();
  console_.Clear();
  console_.Bell();
  WriteAt(kTrapMessageRow, kTrapMessageColumn, "ERROR:  ");
  WriteText(console_, "Error Code:");
  WriteNumber(console_, code);
  EndLine(console_);
}

void Screen::ShowReportWritten(std::string_view record_line) {
  ShowHeldCounts();
  WriteAt(10, 1, record_line);
  EndLine(console_);
  WriteAt(12, 1, "Error file written.");
  EndLine(console_);
  // Row 24 lies below both texts, so whatever is written next does not overwrite them.
  console_.PlaceCursor(24, 1);
}

// Writes no text of its own; it only puts the cursor below the screen's contents.
void Screen::ShowInterrupted() {
  ShowHeldCounts();
  console_.PlaceCursor(kPromptRow, 1);
}

void Screen::ShowStandardFailureMessage(int code) {
  ShowHeldCounts();
  // Ends a line that was left half written, such as "Writing output file (...)... ", and adds no
  // blank line when the cursor is already at column 1.
  if (console_.column() != 1) EndLine(console_);
  WriteText(console_, ErrorMessageText(code));
  EndLine(console_);
}

}  // namespace wegplot
