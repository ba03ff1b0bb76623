/*
 * Checks how a list of command-line words is split into an action, the two file names, the track
 * options and the keyword text left over. Both tests walk a table, give each row's words to
 * ParseCommandLine and compare the returned CommandLine with the row. The first table holds
 * command lines that must lead to a conversion, the second those that ask for help or the version
 * or are refused, with the exact message. Rows are independent of one another, and no file is
 * created, so the names in them count only as text.
 */
#include "control/arguments.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace wegplot {
namespace {

using Action = CommandLine::Action;
using Words = std::vector<std::string>;

// Options anywhere among the keywords, in every spelling; what remains is
// the keyword tail, joined as the whole command line used to be.
TEST(ParseCommandLine, OptionsAndKeywordsMix) {
  struct Case {
    Words words;
    // The words left once options and their values are taken out, joined by one blank each. From
    // "units=km", "-i", "a.dat", "scale=5" the middle two go and "units=km scale=5" remains; an
    // empty first word still adds its blank, which gives " units=km a b".
    std::string tail;
    // nullopt means the option was not given. It cannot be confused with an empty name, since the
    // next test expects that to be a usage error.
    std::optional<std::string> input;
    std::optional<std::string> output;
  } cases[] = {
      {{}, "", std::nullopt, std::nullopt},
      {{"units=km", "scale=5"}, "units=km scale=5", std::nullopt, std::nullopt},
      // Empty words and blanks inside words stay as they were joined.
      {{"", "units=km", "a b"}, " units=km a b", std::nullopt, std::nullopt},
      {{"-i", "a.dat", "units=km"}, "units=km", "a.dat", std::nullopt},
      {{"units=km", "-i", "a.dat", "scale=5"}, "units=km scale=5", "a.dat", std::nullopt},
      {{"units=km", "scale=5", "-o", "b.dxf"}, "units=km scale=5", std::nullopt, "b.dxf"},
      {{"-o", "b.dxf", "LINE=OFF", "-i", "a.dat"}, "LINE=OFF", "a.dat", "b.dxf"},
      {{"--input=a.gpx", "--output", "b.dxf"}, "", "a.gpx", "b.dxf"},
      {{"--input", "a.gpx", "--output=b.dxf"}, "", "a.gpx", "b.dxf"},
      {{"-ia.dat", "-ob.dxf"}, "", "a.dat", "b.dxf"},
      // A value is taken whole, whatever it looks like.
      {{"-o", "units=km.dxf"}, "", std::nullopt, "units=km.dxf"},
      {{"--output=SCALE=0.dxf", "-i", "-"}, "", "-", "SCALE=0.dxf"},
      {{"-o", "-x.dxf"}, "", std::nullopt, "-x.dxf"},
      {{"--input==a"}, "", "=a", std::nullopt},
      // Not an option word: keyword text, as always.
      {{" --help"}, " --help", std::nullopt, std::nullopt},
      {{"/?", "LINE=OFF"}, "/? LINE=OFF", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const CommandLine command = ParseCommandLine(c.words);
    // Prints the words as a list with each one quoted, so that empty words and inner blanks can be
    // seen in a failure.
    const std::string shown = ::testing::PrintToString(c.words);
    // The parser's own message is added because a row that fails here was most likely refused, and
    // the message tells why.
    EXPECT_EQ(command.action, Action::kConvert) << shown << command.usage_error;
    EXPECT_EQ(command.keyword_tail, c.tail) << shown;
    EXPECT_EQ(command.input, c.input) << shown;
    EXPECT_EQ(command.output, c.output) << shown;
    // Either name alone is enough. The optionals are tested for presence, not for their text, so
    // an input of "-" counts too.
    EXPECT_EQ(command.NamesFiles(), c.input || c.output) << shown;
  }
}

// "/?" asks for help only as the sole word; beside LINE=OFF the test above expects it as keyword
// text. "--help" counts beside keywords too. Short and long spellings are one option: "-i a
// --input=b" is a repeat, and the message names the second spelling.
TEST(ParseCommandLine, HelpVersionAndUsageErrors) {
  struct Case {
    Words words;
    Action action;
    // Compared in full, so a changed wording fails the test. Rows for help, version and conversion
    // expect it empty.
    std::string error;
  } cases[] = {
      {{"--help"}, Action::kHelp, ""},
      {{"-h"}, Action::kHelp, ""},
      {{"/?"}, Action::kHelp, ""},
      {{"LINE=OFF", "--help"}, Action::kHelp, ""},
      {{"--version"}, Action::kVersion, ""},
      {{"-o", "x.dxf", "--version"}, Action::kVersion, ""},
      {{"-x"}, Action::kUsageError, "unrecognized option '-x'"},
      {{"-H"}, Action::kUsageError, "unrecognized option '-H'"},
      {{"--HELP"}, Action::kUsageError, "unrecognized option '--HELP'"},
      {{"--in=a"}, Action::kUsageError, "unrecognized option '--in=a'"},
      {{"-"}, Action::kUsageError, "unrecognized option '-'"},
      {{"--"}, Action::kUsageError, "unrecognized option '--'"},
      {{"units=km", "-o"}, Action::kUsageError, "option '-o' requires a file name"},
      {{"--input"}, Action::kUsageError, "option '--input' requires a file name"},
      {{"--output="}, Action::kUsageError, "option '--output' requires a file name"},
      {{"-i", ""}, Action::kUsageError, "option '-i' requires a file name"},
      {{"-i", "a", "--input=b"}, Action::kUsageError, "option '--input' given twice"},
      // The first fault is the one told.
      {{"-y", "-o"}, Action::kUsageError, "unrecognized option '-y'"},
      {{"-i", "t.gpx", "--3d", "--track", "2"}, Action::kConvert, ""},
      {{"--3d"}, Action::kUsageError,
       "--3d needs a GPX input (-i FILE): WEG.DAT, a GPS text dump, has neither elevations nor "
       "tracks"},
      {{"--track=1", "-o", "x.dxf"}, Action::kUsageError,
       "--track needs a GPX input (-i FILE): WEG.DAT, a GPS text dump, has neither elevations "
       "nor tracks"},
      {{"-i", "t.gpx", "--track=0"}, Action::kUsageError,
       "--track must be a track number from 1, not '0'"},
      {{"-i", "t.gpx", "--track", "2x"}, Action::kUsageError,
       "--track must be a track number from 1, not '2x'"},
      {{"-i", "t.gpx", "--track=1000000000001"}, Action::kUsageError,
       "--track must be a track number from 1, not '1000000000001'"},
      {{"-i", "t.gpx", "--track"}, Action::kUsageError,
       "option '--track' requires a track number"},
      {{"-i", "t.gpx", "--3d=yes"}, Action::kUsageError, "unrecognized option '--3d=yes'"},
  };
  for (const Case& c : cases) {
    const CommandLine command = ParseCommandLine(c.words);
    const std::string shown = ::testing::PrintToString(c.words);
    EXPECT_EQ(command.action, c.action) << shown;
    EXPECT_EQ(command.usage_error, c.error) << shown;
  }
  // The table compares only action and message, so the values behind an accepted --track and --3d
  // are checked here. The number comes as a separate word, with --3d after it.
  const CommandLine picked = ParseCommandLine({"-i", "t.gpx", "--track", "12", "--3d"});
  EXPECT_EQ(picked.track_number, 12);
  EXPECT_TRUE(picked.three_d);
}

}  // namespace
}  // namespace wegplot
