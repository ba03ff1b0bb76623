/*
 * Decides from the output's name how a drawing is written, and carries that through the run.
 * CheckOutputOption turns unusable names into usage errors before the conversion starts;
 * PlaceOutput then classifies the name and derives the folder and lock path, which LockOutput uses
 * before any input is read. OpenDrawing and DropProjectionFile only add work to a
 * ReplacementGroup, and the caller's commit completes it.
 */
#include "app/output_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <memory>

#include "app/georeferenced_pass.h"
#include "platform/failure.h"
#include "platform/file_names.h"

namespace wegplot {

namespace {

// The lock of an output stands beside the file it leads to, hidden:
// "out/trip.dxf" -> "out/.trip.dxf.wegplot-lock".
constexpr std::string_view kLockPrefix = ".";
constexpr std::string_view kLockSuffix = ".wegplot-lock";

// The screen's places when the drawing has standard output.
constexpr const char* kTerminalName = "/dev/tty";
constexpr const char* kNowhereName = "/dev/null";

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

OutputPlace PlaceOutput(const std::string& name) {
  OutputPlace place;
  place.name = name;
  if (name == kStandardOutputName) {
    place.form = OutputForm::kStandardOutput;
    return place;
  }
  // Folder and lock follow the link's target, so that two names leading to one file meet at the
  // same lock: "a.dxf" linked to "out/b.dxf" gives "out/.b.dxf.wegplot-lock".
  const std::string target = LastLinkTarget(name);
  place.folder = DirectoryOf(target);
  struct stat info;
  // A missing file fails the stat and stays a plain file to be created. A stream returns before
  // the lock path is set, and the empty path means no lock.
  if (::stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    place.form = OutputForm::kStream;
    return place;
  }
  place.lock_path = place.folder + "/" + std::string(kLockPrefix) + BaseName(target) +
                    std::string(kLockSuffix);
  return place;
}

std::optional<std::string> OutputUsageError(const std::string& name) {
  struct stat info;
  // The trailing slash marks a folder even when none exists there; the empty test must come first
  // because back() needs a character.
  const bool folder = (!name.empty() && name.back() == '/') ||
                      (::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
  if (!folder || name == kStandardOutputName) return std::nullopt;
  return "-o " + name + ": a folder; name the drawing's file in it";
}

void CheckOutputOption(CommandLine& command) {
  if (command.action != CommandLine::Action::kConvert || !command.output) return;
  std::optional<std::string> error = OutputUsageError(*command.output);
  // The .prj beside such a drawing would take the drawing's own name.
  if (!error && command.crs && ProjectionFileFor(*command.output) == *command.output) {
    error = "-o " + *command.output + ": with --crs the drawing's .prj would replace it";
  }
  if (error) {
    command.action = CommandLine::Action::kUsageError;
    command.usage_error = std::move(*error);
  }
}

int ScreenDescriptor(const CommandLine& command) {
  if (command.output != kStandardOutputName) return STDOUT_FILENO;
  // O_NOCTTY keeps the open from giving the process a controlling terminal.
  int fd = ::open(kTerminalName, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) fd = ::open(kNowhereName, O_WRONLY | O_CLOEXEC);
  return fd;
}

std::string WaitingText(const std::string& output) {
  return "wegplot: waiting for another wegplot run writing " + output;
}

void LockOutput(const OutputPlace& place, Console& console, std::optional<NameLock>& lock) {
  if (place.lock_path.empty()) return;
  try {
    // The lock lives in the caller's optional, so it outlasts this call. The message shows the
    // name as given, not the link's target.
    lock.emplace(place.lock_path, NameLock::Wait::kYes,
                 [&] { console.WriteErrorLine(WaitingText(place.name)); });
  } catch (const Failure&) {
    lock.reset();
  }
}

OutputFile& OpenDrawing(ReplacementGroup& group, const OutputPlace& place,
                        const std::optional<FileIdentity>& never_overwrite) {
  if (place.form == OutputForm::kStandardOutput) {
    // The group's file gets a duplicate descriptor, separate from the process's own standard
    // output.
    return group.Add(std::make_unique<OutputFile>(OutputFile::Descriptor{},
                                                  ::dup(STDOUT_FILENO), never_overwrite));
  }
  return group.Add(place.name, never_overwrite, OutputKind::kWhenComplete);
}

void DropProjectionFile(ReplacementGroup& group, const OutputPlace& place,
                        const std::optional<FileIdentity>& never_overwrite) {
  const std::string prj = ProjectionFileFor(place.name);
  // The second test matters for a plane drawing named "x.prj", which would otherwise be removed by
  // its own commit.
  if (!place.HasFilesBeside() || prj == place.name) return;
  // This has to be called before the group's commit, which carries out the removal together with
  // the replacement.
  group.Remove(prj, never_overwrite);
}

}  // namespace wegplot
