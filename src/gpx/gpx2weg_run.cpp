#include "gpx/gpx2weg_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>

#include "gpx/command_line.h"
#include "gpx/conversion.h"
#include "gpx/diagnostics.h"
#include "gpx/gpx_reader.h"
#include "gpx/scratch_file.h"
#include "gpx/section_order.h"
#include "platform/failure.h"
#include "platform/file_names.h"
#include "platform/interrupts.h"

namespace wegplot::gpx {

namespace {

// Where scratch files for standard output go.
std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// A device or pipe named as the output (-o /dev/null, a FIFO): renaming a
// finished file over it would replace the node itself, so it is written
// into as a stream, like standard output, and nothing is replaced.
//   IsStreamTarget("/dev/null") -> true    IsStreamTarget("WEG.DAT") -> false
bool IsStreamTarget(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

// A text as it is, without the program name that Warn puts first.
void Print(int fd, std::string_view shown_name, std::string_view text, Diagnostics& diag) {
  FileWriter writer(fd, std::string(shown_name), diag);
  writer.Write(text);
  writer.Flush();
}

// The message, the hint to --help, and the usage status.
int UsageError(std::string_view text, Diagnostics& diag) {
  Warn(diag, text);
  Print(diag.fd, "standard error", "Try 'gpx2weg --help' for more information.\n", diag);
  return kExitUsage;
}

// An output file that is one of the inputs, by any name or link, would be
// replaced by what was read from it: a usage error, before anything is read.
//   gpx2weg trip.gpx -o trip.gpx --force  -> "trip.gpx: the output is the input trip.gpx"
void RefuseOutputThatIsAnInput(const CommandLine& command, Diagnostics& diag) {
  const std::optional<FileIdentity> output = IdentityOf(command.output);
  if (!output) return;
  for (const std::string& input : command.inputs) {
    if (IdentityOf(input) == output) {
      Fail(diag, kGpxUsageInInputs, command.output + ": the output is the input " + input);
    }
  }
}

void Convert(const CommandLine& command, int out_fd, Diagnostics& diag) {
  const bool to_standard_output = command.output == kStandardOutputName;
  const bool to_stream = !to_standard_output && IsStreamTarget(command.output);
  const std::string shown_output = to_standard_output ? "standard output" : command.output;
  if (!to_standard_output && !to_stream) RefuseOutputThatIsAnInput(command, diag);
  // Said before any work: an existing WEG.DAT may be an irreplaceable dump.
  if (!to_standard_output && !to_stream && !command.force && PathExists(command.output)) {
    Fail(diag, kGpxOutputExists, command.output + ": file exists; use --force to replace it");
  }
  AsciiTransliterator ascii;
  SectionOrder sections(to_standard_output || to_stream ? TemporaryFolder()
                                                        : FolderOf(command.output),
                        shown_output, diag);
  WegDatConverter converter(command.settings, sections, ascii, diag);
  converter.WriteSourceComments(command.inputs);
  for (const std::string& input : command.inputs) ReadGpxFile(input, converter, diag);
  const ConversionCounts& counts = converter.counts();
  // Known only once every input is read, yet before a byte of the output.
  if (command.settings.track > counts.tracks_seen) {
    Fail(diag, kGpxUsageInInputs,
         "--track " + std::to_string(command.settings.track) + ": the inputs hold only " +
             std::to_string(counts.tracks_seen) + (counts.tracks_seen == 1 ? " track" : " tracks"));
  }
  ScratchFile& result = sections.Finish();
  const auto copy_into = [&](int fd) {
    FileWriter out(fd, shown_output, diag);
    result.CopyRange(0, result.size(), out);
    out.Flush();
  };
  if (to_standard_output) {
    copy_into(out_fd);
  } else if (to_stream) {
    int fd;
    while ((fd = ::open(command.output.c_str(), O_WRONLY | O_CLOEXEC)) < 0 && errno == EINTR) {
    }
    if (fd < 0) FailWithSystemError(diag, kGpxOutputFailure, command.output, errno);
    copy_into(fd);
    ::close(fd);
  } else {
    result.CommitAs(command.output, command.force);
    // An interrupt noted while the file was put in place ends the process
    // by its signal, as one a moment earlier would have.
    PollInterrupt();
  }
  Warn(diag, ConversionSummary(shown_output, counts));
}

}  // namespace

int RunGpx2Weg(const std::vector<std::string>& arguments, int out_fd, int err_fd) {
  Diagnostics diag;
  diag.fd = err_fd;
  const CommandLine command = ParseCommandLine(arguments);
  try {
    switch (command.action) {
      case CommandLine::Action::kUsageError:
        return UsageError(command.usage_error, diag);
      case CommandLine::Action::kHelp:
        Print(out_fd, "standard output", HelpText(), diag);
        return kExitSuccess;
      case CommandLine::Action::kVersion:
        Print(out_fd, "standard output", VersionText(), diag);
        return kExitSuccess;
      case CommandLine::Action::kConvert:
        Convert(command, out_fd, diag);
        return kExitSuccess;
    }
  } catch (const Failure& failure) {
    if (failure.code() == kGpxUsageInInputs) return UsageError(diag.failure_text, diag);
    // The error trap. Scratch files have closed on the way here: nothing of
    // the run is left on disk.
    Warn(diag, diag.failure_text.empty() ? std::string(ErrorMessageText(failure.code()))
                                         : diag.failure_text);
  } catch (const std::bad_alloc&) {
    Warn(diag, "out of memory");
  }
  return kExitFailure;
}

}  // namespace wegplot::gpx
