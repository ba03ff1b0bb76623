/*
 * Pins the help and version texts at two levels: what the functions return inside the test
 * process, and what the built program prints when run through the shell. The usage text is held
 * once, as a literal, and the first test compares UsageText() with it. The last test then compares
 * the program's output with UsageText() and VersionText() themselves, so a wrong wording fails the
 * first test, while a wrong option dispatch or stray output fails the last. The fixed texts for
 * screen and drawing are checked apart from both. No test depends on another having run; the one
 * that starts the program works in a scratch folder of its own.
 */
#include "app/help.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/run.h"
#include "drawing/dxf_sections.h"
#include "drawing/plane_pass.h"
#include "support/command.h"
#include "support/project_version.h"
#include "support/scratch_dir.h"

namespace wegplot {
namespace {

// The whole usage text: a change to it is a change to what users are told.
const std::string kExpectedUsage =
      "Usage: wegplot [OPTION]... [KEYWORD]...\n"
      "       wegplot --help | -h | /?   this text\n"
      "       wegplot --version          the version\n"
      "\n"
      "Converts the GPS receiver dump WEG.DAT in the current folder into the DXF\n"
      "drawing WEG.DXF, or the files the options name. Options and keywords may\n"
      "be given in any order, keywords in any case.\n"
      "\n"
      "  -i FILE, --input=FILE   read FILE instead of WEG.DAT; - reads standard\n"
      "                          input. A GPX file (an XML document whose root\n"
      "                          element is gpx, in GPX's namespace or none,\n"
      "                          whatever its name) is drawn as it says: full\n"
      "                          precision, a line per segment, a layer per\n"
      "                          track. KML, TCX, GeoJSON, CSV and FIT files are\n"
      "                          named and refused\n"
      "  -o FILE, --output=FILE  write the drawing to FILE instead of WEG.DXF; -\n"
      "                          writes standard output (the screen then goes to\n"
      "                          the terminal alone, the report to standard error)\n"
      "  --crs=CRS               draw in the projected coordinate system CRS, in\n"
      "                          its own unit: any PROJ knows (EPSG:2056,\n"
      "                          ESRI:102100, a WKT or PROJJSON text), or utm for\n"
      "                          the WGS 84 UTM zone of the data's centre (of the\n"
      "                          smallest range of longitudes, across 180 or\n"
      "                          not); a .prj of the same name goes beside the\n"
      "                          drawing\n"
      "  --3d                    a GPX drawn at its elevations in the drawing's\n"
      "                          unit: a point without <ele> takes that of the\n"
      "                          nearest earlier point of its segment, else the\n"
      "                          nearest later one, else 0\n"
      "  --track=N               of a GPX, only the Nth track (from 1); its\n"
      "                          waypoints and routes stay\n"
      "\n"
      "  UNITS=     distance unit: KM kilometres, NM nautical miles, FT feet,\n"
      "             SM statute miles (default SM)\n"
      "  SCALE=     N of the map scale 1:N, from 0.1 to 1000000 (default 1); write\n"
      "             the number alone, without separators: SCALE=25,000 is 1:25\n"
      "             and SCALE=1:25000 is 1:1\n"
      "  PLOTMODE=  mark of each track point: POINT, CIRCLE or CROSS (default POINT)\n"
      "  LINE=OFF   do not join consecutive track points (default: joined)\n"
      "\n"
      "Without --crs, one drawing unit is one UNITS= unit divided by the N of\n"
      "SCALE=, measured from the south-west corner of the data. With --crs, one\n"
      "unit is the system's own (a metre, a foot, a US survey foot), at the\n"
      "system's eastings and northings; UNITS= is then a usage error, and SCALE=N\n"
      "sizes labels and symbols as on a map plotted at 1:N (text 2.5 mm high,\n"
      "waypoint circles 1.5 mm and track marks 0.5 mm in radius on paper).\n"
      "Without SCALE=, they are shares of the data's extents (text 0.015 of the\n"
      "larger span), with --crs or without; the screen says which.\n"
      "\n"
      "An option's value is never read for keywords. WEG.DAT may end its lines in\n"
      "CR LF or in LF alone.\n"
      "\n"
      "Files without -i or -o, all in the current folder:\n"
      "  WEG.DAT      input; never written: an output file that links to it is\n"
      "               refused with error 75\n"
      "  WEG.DXF      output drawing, replaced by each run that has data, and only\n"
      "               by a complete one: an earlier drawing survives a failed or\n"
      "               interrupted run\n"
      "  WEGPLOT.$$$  temporary point file, deleted after a successful run\n"
      "  WEGPLOT.ER$  error report, written whenever an error screen shows\n"
      "               \"Error Code:\"; not written for the named errors (WEG.DAT not\n"
      "               found, insufficient disk space, path and/or file access), the\n"
      "               scale range error, a bare message line or an interrupt\n"
      "\n"
      "One run at a time per folder: a second one meanwhile stops with error 70\n"
      "(Permission denied), says why on standard error and touches no file.\n"
      "Ctrl-C removes WEGPLOT.$$$ and leaves an earlier WEG.DXF as it was.\n"
      "\n"
      "With -i or -o, no other name of the folder is used and the folder is not\n"
      "locked: the point file has no name, the drawing (WEG.DXF without -o)\n"
      "replaces the output only when complete, and the error report goes beside\n"
      "the output, named after it with the extension .err (trip.dxf -> trip.err).\n"
      "Runs on different outputs may share a folder; a second run on the same\n"
      "output waits for the first, and says so on standard error.\n"
      "\n"
      "Exit status:\n"
      "  0      the drawing was written, or this text or the version was printed\n"
      "  1      an error ended the run, with or without the report, or a failure\n"
      "         was shown as a bare message (SCALE=5.5% gives Type mismatch,\n"
      "         SCALE=1E400 Overflow), or a GPX input is malformed, or the\n"
      "         input is in another format\n"
      "  2      the scale range error, or a usage error (an unknown option, one\n"
      "         without its value, a CRS PROJ does not know as projected,\n"
      "         --crs with UNITS=, --3d or --track without a GPX, or --track\n"
      "         beyond its tracks)\n"
      "  3      no valid data: no drawing\n"
      "  128+N  stopped by signal N (130 for Ctrl-C)\n";

// Calls the two functions directly, without starting the program, so a failure here concerns the
// text and not the way options are read.
TEST(HelpText, UsageAndVersion) {
  // The comparison is exact, down to column spacing and the final newline. A new option or exit
  // status in the usage text therefore needs the same edit in kExpectedUsage.
  EXPECT_EQ(UsageText(), kExpectedUsage);
  // The number comes from ProjectVersion() and is not written out here, so a new release needs no
  // edit to this test. The words around it and both newlines are fixed.
  EXPECT_EQ(VersionText(),
            "wegplot " + testing::ProjectVersion() + "\nWritten by the WEGPLOT developers.\n");
}

// The screen's and the drawing's version texts are fixed texts of their
// own, whatever version CMakeLists.txt sets for the program.
TEST(HelpText, FixedVersionTextsOfScreenAndDrawingStay) {
  // Both expectations are literals on purpose: building them from ProjectVersion() would make them
  // follow each release.
  EXPECT_EQ(kVersionText, "Ver. 1.1");
  // The same number is spelled differently here, V1.1 against Ver. 1.1 above, so neither text can
  // be derived from the other by copying it.
  EXPECT_EQ(kDrawingComment, "WEGPLOT V1.1 1/96");
}

// Runs the four spellings one after another in the same folder and looks at the folder once, after
// the last. A file left behind by any of them would show, though not which one left it.
TEST(HelpText, TheBinaryPrintsItAndTouchesNoFile) {
  testing::ScratchDir dir;
  // With an input in place under the default name, an option that was wrongly taken for a normal
  // run would have something to convert, and its drawing or error report would turn up in the
  // listing below.
  testing::WriteFile("WEG.DAT", "T  N36 00.000 W115 18.000 x\r\n");
  // The inner quotes around /? are for the shell. Bare, the question mark is a wildcard, and /?
  // would turn into the name of any one-character entry in the root folder before the program saw
  // it.
  for (const char* args : {"--help", "-h", "'/?'", "--version"}) {
    // Since 2>&1 merges standard error into the captured output, the equality below also fails if
    // a warning accompanies the right text.
    const testing::CommandResult run =
        testing::RunCommand(std::string(WEGPLOT_BINARY) + " " + args + " 2>&1");
    // EXPECT rather than ASSERT lets the loop go on to the remaining spellings after a failure,
    // and the streamed args names the one that failed.
    EXPECT_EQ(run.status, 0) << args;
    // Wrapping args in std::string makes this a comparison of characters; two const char pointers
    // would be compared by address. Only --version expects the version text, the other three the
    // whole usage text.
    EXPECT_EQ(run.output, std::string(args) == "--version" ? VersionText()
                                                           : std::string(UsageText()))
        << args;
  }
  // Only names are collected, so this shows that no file was added or removed; the content of
  // WEG.DAT is not compared.
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    files.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order, which does not matter while a single name is expected.
  // With a second expected file the names would have to be sorted first.
  EXPECT_EQ(files, std::vector<std::string>{"WEG.DAT"});
}

}  // namespace
}  // namespace wegplot
