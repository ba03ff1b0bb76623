#include "app/named_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/failure.h"
#include "support/command.h"
#include "support/failure_code.h"
#include "support/scratch_dir.h"

namespace wegplot {
namespace {

using testing::ScratchDir;
using testing::WriteFile;

const std::string kGpx = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><wpt lat=\"1\" lon=\"2\"/></gpx>\n";
const std::string kDump = "T  N36 12.000 W115 18.000 x\r\n";

// Standard input fed from a pipe holding `bytes`, for the life of the object.
class PipedStandardInput {
 public:
  explicit PipedStandardInput(const std::string& bytes) {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    EXPECT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(ends[1]);
    saved_ = ::dup(0);
    ::dup2(ends[0], 0);
    ::close(ends[0]);
  }
  ~PipedStandardInput() {
    ::dup2(saved_, 0);
    ::close(saved_);
  }

 private:
  int saved_ = -1;
};


// A regular file is looked into where it stands; a pipe gives up its first
// bytes to the head, and head and rest together are the whole input.
TEST(OpenNamedInput, TellsGpxWithoutLosingAByte) {
  ScratchDir dir;
  for (const std::string& bytes : {kGpx, kDump, std::string("T"), std::string()}) {
    WriteFile("in", bytes);
    {
      NamedInput input = OpenNamedInput("in");
      EXPECT_EQ(input.gpx, bytes == kGpx);
      EXPECT_EQ(input.head, "");
      EXPECT_EQ(testing::ReadToEnd(input.fd), bytes);
      struct stat info;
      ASSERT_EQ(::stat("in", &info), 0);
      EXPECT_EQ(input.identity.inode, static_cast<std::uint64_t>(info.st_ino));
    }
    PipedStandardInput piped(bytes);
    NamedInput input = OpenNamedInput("-");
    EXPECT_EQ(input.gpx, bytes == kGpx) << bytes;
    EXPECT_EQ(input.head + testing::ReadToEnd(input.fd), bytes);
    EXPECT_GE(input.head.size(), std::min<std::size_t>(bytes.size(), 3)) << bytes;
  }
}

TEST(OpenNamedInput, FailsAsTheDataFileDoes) {
  ScratchDir dir;
  std::filesystem::create_directory("sub");
  EXPECT_EQ(testing::CodeOf([] { OpenNamedInput("missing.dat"); }), kFileNotFound);
  EXPECT_EQ(testing::CodeOf([] { OpenNamedInput("nodir/missing.dat"); }), kPathNotFound);
  EXPECT_EQ(testing::CodeOf([] { OpenNamedInput("sub"); }), kPathFileAccessError);
}

// Only a regular file is looked into; a FIFO with no writer is not waited on.
TEST(FileHoldsGpx, LooksIntoRegularFilesOnly) {
  ScratchDir dir;
  WriteFile("a.gpx", kGpx);
  WriteFile("WEG.DAT", kDump);
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  EXPECT_TRUE(FileHoldsGpx("a.gpx"));
  EXPECT_FALSE(FileHoldsGpx("WEG.DAT"));
  EXPECT_FALSE(FileHoldsGpx("fifo"));
  EXPECT_FALSE(FileHoldsGpx("missing"));
}

}  // namespace
}  // namespace wegplot
