// The screen of the run, in one place: every row, column and text of the
// progress screen, the pass-2 message, the no-data message, the closing
// banner, the scale range error and both error trap screens.
//
//   screen.DrawStaticScreen(Settings{})  -> row 1 from column 15: the title;
//       row 11 from column 40: "Plotting: POINT w/connecting lines."
//   screen.CountRose(Count::kTracks, 7)  -> row 11, column 22: " 7 "
//   screen.ShowFirstTrapError(53)        -> row 5 from column 5:
//       "Error:  Input data file WEG.DAT not found."
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "control/parameters.h"
#include "input/pass1.h"
#include "platform/console.h"

namespace wegplot {

// The version text of the screen's title and closing banner: a fixed text
// of the screen, which stays as it is whatever the program's own version
// (kProgramVersion in platform/version.h).
inline constexpr std::string_view kVersionText = "Ver. 1.1";
inline constexpr std::string_view kClosingNoticeLine1 =
    "WEGPLOT converts a GPS receiver's WEG.DAT dump into the drawing WEG.DXF.";
inline constexpr std::string_view kClosingNoticeLine2 =
    "Both files are in the current folder; WEGPLOT.ER$ is written on errors.";
// A run on files named with -i or -o uses no fixed name, so it says so.
inline constexpr std::string_view kNamedClosingNoticeLine1 =
    "WEGPLOT converts a GPS receiver's dump or a GPX file into a DXF drawing.";
inline constexpr std::string_view kNamedClosingNoticeLine2 =
    "Files as named on the command line; an error report .err goes beside it.";

// Where the counts of pass 1 stand: all at column 22, one row per count.
inline constexpr int kCountColumn = 22;
inline constexpr int kCommentCountRow = 7;
inline constexpr int kWaypointCountRow = 9;
inline constexpr int kTrackCountRow = 11;
inline constexpr int kRouteCountRow = 13;
// The row of the pass-2 message and of the no-data message, and the column
// where the pass-2 message starts.
inline constexpr int kResultRow = 17;
inline constexpr int kDrawingMessageColumn = 15;

class Screen final : public CountObserver {
 public:
  explicit Screen(Console& console) : console_(console) {}
  // Shows the counts still held back (see CountRose).
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // The names the screen gives the input and the drawing: WEG.DAT and
  // WEG.DXF unless the run names others.
  void NameFiles(std::string input, std::string drawing);
  // The failure that comes next is the input's: a named file access error
  // names the input too.
  void NoteInputFailure() { input_failed_ = true; }
  // The same for the drawing: the failure that comes next is at the output,
  // and a named file access error names the drawing.
  void NoteOutputFailure() { output_failed_ = true; }

  // Every cell blank, cursor at row 1, column 1.
  void Clear();

  // On the blank screen: the bell, rows 2 and 3, cursor to row 5.
  void ShowScaleRangeError(std::string_view value);

  // The fixed part of the progress screen: title, labels and settings.
  void DrawStaticScreen(const Settings& settings);
  // The count at its row, column 22. Each value replaces the one before at
  // its place, so while the console does not want changes (redirected
  // output, or a terminal between two updates) only the last value of each
  // count is kept, and it is written when the console wants changes again
  // or before anything else is shown: the screen ends exactly as if every
  // value had been written, the cursor behind the count that rose last.
  void CountRose(Count count, std::int64_t value) override;
  // Row 17: "Writing output file (WEG.DXF)... " (the drawing's name), shown at once, as pass 2
  // writes nothing more until it ends; then "completed!" and a line break.
  void ShowDrawingStarted();
  void ShowDrawingCompleted();
  // The bell, then row 17: "No valid data present - processing halted."
  void ShowNoValidData();
  // Rows 20 to 22; the cursor ends on row 23, column 1.
  void ShowClosingBanner();

  // The first trap's screen: cleared, the bell, row 5 naming the failure
  // (53, 61, 75) or showing its code. True when it named the failure.
  bool ShowFirstTrapError(int code);
  // The second trap's screen: cleared, the bell, row 5 with the code ...
  void ShowSecondTrapError(int code);
  // ... and, once the report is written, the record line on row 10,
  // "Error file written." on row 12, the cursor on row 24, column 1.
  void ShowReportWritten(std::string_view record_line);
  // The message text of the code on a line of its own.
  void ShowStandardFailureMessage(int code);
  // After an interrupt: the cursor at row 23, column 1, where a normal run
  // leaves it, so that the shell's prompt comes below the screen.
  void ShowInterrupted();

 private:
  void WriteAt(int row, int column, std::string_view text);
  // Writes the counts held back, the one that rose last at the end.
  void ShowHeldCounts();
  void ShowCount(int index, std::int64_t value);

  Console& console_;
  std::string input_name_ = "WEG.DAT";
  std::string drawing_name_ = "WEG.DXF";
  bool files_named_ = false;
  bool input_failed_ = false;
  bool output_failed_ = false;
  static constexpr int kCountKinds = 4;
  std::array<std::int64_t, kCountKinds> held_values_{};
  std::array<bool, kCountKinds> held_{};
  int last_held_ = -1;  // the index of the count that rose last, -1 for none
};

}  // namespace wegplot
