/*
 * Converts the same GPX once with RunGpx2Weg and once with ConvertGpxForDrawing and compares the
 * bytes, then checks that a malformed input fails with its position. Both tests list the scratch
 * folder afterwards, so a leftover file fails them.
 */
#include "gpx/gpx_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "gpx/gpx2weg_run.h"
#include "support/command.h"
#include "support/failure_code.h"
#include "support/scratch_dir.h"

namespace wegplot::gpx {
namespace {

using testing::DirectoryListing;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;


// The very bytes gpx2weg writes for the file, in order or rebuilt, with
// nothing left in the folder but the input; its warnings under the
// program name given.
TEST(ConvertGpxForDrawing, GivesGpx2WegsBytesAndLeavesNoFile) {
  for (const char* fixture : {"round_trip.gpx", "mixed_order.gpx", "hostile.gpx"}) {
    ScratchDir dir;
    WriteFile("in.gpx", ReadFile(std::string(WEGPLOT_SOURCE_DIR) + "/tests/gpx/" + fixture));
    const int quiet = ::memfd_create("err", MFD_CLOEXEC);
    ASSERT_EQ(RunGpx2Weg({"in.gpx", "-o", "expected.dat"}, 1, quiet), kExitSuccess);
    const std::string expected = ReadFile("expected.dat");
    // The reference file must go before the conversion, or the listing below would show it beside
    // the input.
    std::filesystem::remove("expected.dat");

    const int err = ::memfd_create("err", MFD_CLOEXEC);
    Diagnostics diag;
    diag.fd = err;
    diag.program = "wegplot";
    const int in = ::open("in.gpx", O_RDONLY | O_CLOEXEC);
    const int out = ConvertGpxForDrawing(in, "in.gpx", "", ".", diag);
    ::close(in);
    EXPECT_EQ(testing::ReadToEnd(out), expected) << fixture;
    ::close(out);
    EXPECT_EQ(DirectoryListing(), std::vector<std::string>{"in.gpx"}) << fixture;
    ::lseek(err, 0, SEEK_SET);
    const std::string warnings = testing::ReadToEnd(err);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(warnings.rfind("wegplot: ", 0), 0u) << warnings;
    // A warning about one point has its line number right after the colon, as in "in.gpx:10:"; the
    // space here asks for a message about the file as a whole.
    EXPECT_NE(warnings.find("wegplot: in.gpx: "), std::string::npos) << warnings;
    ::close(err);
    ::close(quiet);
  }
}

TEST(ConvertGpxForDrawing, MalformedFailsWithItsPlace) {
  ScratchDir dir;
  WriteFile("bad.gpx", "<gpx>\n<wpt lat=\"1\" lon=\"2\">\n</trk></gpx>");
  Diagnostics diag;
  const int in = ::open("bad.gpx", O_RDONLY | O_CLOEXEC);
  EXPECT_EQ(testing::CodeOf([&] { ConvertGpxForDrawing(in, "bad.gpx", "", ".", diag); }),
            kGpxMalformed);
  ::close(in);
  // Line and column count from 1, and the column is that of the tag's name, behind the two
  // characters of "</".
  EXPECT_EQ(diag.failure_text, "bad.gpx:3:3: mismatched tag");
  EXPECT_EQ(DirectoryListing(), std::vector<std::string>{"bad.gpx"});
}

}  // namespace
}  // namespace wegplot::gpx
