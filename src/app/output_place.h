// Where a run's drawing goes and what goes with it: a file, beside which
// go its error report and its .prj, each replaced by the run's own file; a
// device or FIFO (/dev/null), written straight, with no file beside it; or
// standard output (-o -). The last two have their report on standard
// error. A regular output is locked by its name for the run, so that two
// runs on one output come one after the other.
//
//   PlaceOutput("trip.dxf")   -> kFile, report "trip.err", folder "."
//   PlaceOutput("/dev/null")  -> kStream, report to standard error
//   PlaceOutput("-")          -> kStandardOutput, report to standard error
//   OutputUsageError("data/") -> "-o data/: a folder; name the drawing's file in it"
#pragma once

#include <optional>
#include <string>

#include "control/arguments.h"
#include "platform/console.h"
#include "platform/name_lock.h"
#include "platform/output_file.h"
#include "platform/replacement_group.h"

namespace wegplot {

// The output name that writes standard output.
inline constexpr std::string_view kStandardOutputName = "-";

enum class OutputForm { kFile, kStream, kStandardOutput };

struct OutputPlace {
  std::string name;  // as given
  OutputForm form = OutputForm::kFile;
  // The folder of the file the output's links lead to: where the new
  // drawing is built, and the point file and scratch files go.
  std::string folder = ".";
  // Where the lock of this output stands; empty for none (not a file).
  std::string lock_path;

  // Only a file has files beside it: the report and the .prj.
  bool HasFilesBeside() const { return form == OutputForm::kFile; }
};

OutputPlace PlaceOutput(const std::string& name);

// The text of a usage error when -o names a folder (checked before
// anything is read), or nothing.
std::optional<std::string> OutputUsageError(const std::string& name);

// Makes a converting command whose -o names a folder a usage error, and
// one with --crs whose drawing would be its own .prj ("-o x.prj").
void CheckOutputOption(CommandLine& command);

// Where the screen of a run goes: standard output (1), or with the drawing
// there (-o -) the terminal (/dev/tty, opened and kept for the run), or
// /dev/null when there is none.
int ScreenDescriptor(const CommandLine& command);

// The line on standard error while a run waits for another one on the same
// output.
std::string WaitingText(const std::string& output);

// Takes the lock of the output for the run, into `lock`; tells the console
// once when another run holds it and waits. An output that is no file, or
// whose lock cannot be made (a folder this user may not write, a missing
// one), is not locked: it fails where it is opened, as without the lock.
void LockOutput(const OutputPlace& place, Console& console, std::optional<NameLock>& lock);

// The drawing, as one file of `group`: replaced only once complete, or
// straight into a device or standard output. Never over never_overwrite.
OutputFile& OpenDrawing(ReplacementGroup& group, const OutputPlace& place,
                        const std::optional<FileIdentity>& never_overwrite);

// A drawing in the plane: the .prj of an earlier drawing in a coordinate
// system, which would describe the new one wrongly, goes with the earlier
// drawing, in the same commit ("trip.dxf" -> trip.prj removed). Never the
// drawing itself (-o x.prj), the input, or a folder.
void DropProjectionFile(ReplacementGroup& group, const OutputPlace& place,
                        const std::optional<FileIdentity>& never_overwrite);

}  // namespace wegplot
