/*
 * Feeds argument lists, without a program name, to the command line parser and compares the
 * resulting command: what to do, the input files, the output name and the conversion settings.
 * Usage errors come back as text in the result, so the wording can be compared directly. The help
 * and version texts are checked as strings as well.
 */
#include "gpx/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/project_version.h"

namespace wegplot::gpx {
namespace {

using Action = CommandLine::Action;
using Args = std::vector<std::string>;

TEST(CommandLine, ReadsOptionsAndFilesTheGnuWay) {
  struct Case {
    Args args;
    Args inputs;
    std::string output;
    bool force;
    int decimals;
    long long track;
  };
  // Options not given show their defaults: WEG.DAT, no force, three decimals and track 0, which
  // the option itself refuses as a value. Options may stand between files, short ones may be
  // joined as in "-fo o", long ones may be shortened while they stay unambiguous, and after "--"
  // even "-o" is a file name.
  const Case cases[] = {
      {{"ride.gpx"}, {"ride.gpx"}, "WEG.DAT", false, 3, 0},
      {{"a.gpx", "-o", "-", "b.gpx"}, {"a.gpx", "b.gpx"}, "-", false, 3, 0},
      {{"-oout.dat", "a.gpx"}, {"a.gpx"}, "out.dat", false, 3, 0},
      {{"--output=x/y.dat", "--force", "a.gpx"}, {"a.gpx"}, "x/y.dat", true, 3, 0},
      {{"--output", "o", "-f", "a.gpx"}, {"a.gpx"}, "o", true, 3, 0},
      {{"-fo", "o", "a.gpx"}, {"a.gpx"}, "o", true, 3, 0},
      {{"--decimals=6", "--track", "2", "a.gpx"}, {"a.gpx"}, "WEG.DAT", false, 6, 2},
      {{"--dec", "4", "--tr=1", "--fo", "a.gpx"}, {"a.gpx"}, "WEG.DAT", true, 4, 1},
      {{"--", "-o", "--force"}, {"-o", "--force"}, "WEG.DAT", false, 3, 0},
  };
  for (const Case& c : cases) {
    const CommandLine command = ParseCommandLine(c.args);
    ASSERT_EQ(command.action, Action::kConvert) << c.args[0] << ": " << command.usage_error;
    EXPECT_EQ(command.inputs, c.inputs) << c.args[0];
    EXPECT_EQ(command.output, c.output) << c.args[0];
    EXPECT_EQ(command.force, c.force) << c.args[0];
    EXPECT_EQ(command.settings.decimals, c.decimals) << c.args[0];
    EXPECT_EQ(command.settings.track, c.track) << c.args[0];
  }
}

TEST(CommandLine, UsageErrorsSayWhatIsWrong) {
  struct Case {
    Args args;
    const char* error;
  };
  // An option that is known but lacks its value, has an empty one or is given one it does not take
  // gets its own message. Number errors quote the value as typed.
  const Case cases[] = {
      {{}, "no input file"},
      {{"--force"}, "no input file"},
      {{"--bogus", "a.gpx"}, "unrecognized option '--bogus'"},
      {{"-x", "a.gpx"}, "invalid option -- 'x'"},
      {{"a.gpx", "-o"}, "option '-o' requires an argument"},
      {{"a.gpx", "--track"}, "option '--track' requires an argument"},
      {{"-o", "", "a.gpx"}, "option '-o' needs a file name"},
      {{"--force=yes", "a.gpx"}, "option '--force' doesn't allow an argument"},
      {{"--decimals=2", "a.gpx"}, "--decimals must be 3 to 6, not '2'"},
      {{"--decimals", "7", "a.gpx"}, "--decimals must be 3 to 6, not '7'"},
      {{"--decimals", "4.5", "a.gpx"}, "--decimals must be 3 to 6, not '4.5'"},
      {{"--track=0", "a.gpx"}, "--track must be a track number from 1, not '0'"},
      {{"--track=-1", "a.gpx"}, "--track must be a track number from 1, not '-1'"},
      {{"--track=x", "a.gpx"}, "--track must be a track number from 1, not 'x'"},
  };
  for (const Case& c : cases) {
    const CommandLine command = ParseCommandLine(c.args);
    // Labelled by the expected message, because the first case has no arguments to name it by.
    EXPECT_EQ(command.action, Action::kUsageError) << c.error;
    EXPECT_EQ(command.usage_error, c.error);
  }
}

TEST(CommandLine, HelpAndVersionActWhereTheyStand) {
  struct Case {
    Args args;
    Action action;
  };
  // The first deciding argument wins: "-h --bogus" gives help without reaching the bad option,
  // while "--bogus --help" is a usage error.
  const Case cases[] = {
      {{"--help"}, Action::kHelp},          {{"-h", "--bogus"}, Action::kHelp},
      {{"--version"}, Action::kVersion},    {{"--vers", "a.gpx"}, Action::kVersion},
      {{"--version", "--help"}, Action::kVersion},
      {{"--bogus", "--help"}, Action::kUsageError},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseCommandLine(c.args).action, c.action) << c.args[0];
  EXPECT_EQ(VersionText(), "gpx2weg (WEGPLOT) " + wegplot::testing::ProjectVersion() + "\n");
  const std::string help = HelpText();
  // Just these pieces are required, so the rest of the help can be reworded without touching the
  // test.
  for (const char* part : {"Usage: gpx2weg [OPTION]... FILE.gpx...", "--output=FILE",
                           "--force", "--decimals=D", "--track=N", "joined by a line"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
}

}  // namespace
}  // namespace wegplot::gpx
