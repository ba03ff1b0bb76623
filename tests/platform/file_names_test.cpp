/*
 * Checks that DeleteFile removes an existing file and reports a missing file and a directory with
 * different codes.
 */
#include "platform/file_names.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/failure.h"
#include "support/failure_code.h"
#include "support/scratch_dir.h"

namespace wegplot {
namespace {

using testing::CodeOf;
using testing::ScratchDir;
using testing::WriteFile;

TEST(DeleteFile, RemovesTheFileOrRaises) {
  ScratchDir dir;
  WriteFile("WEGPLOT.$$$", "T,1,2\r\n");
  std::filesystem::create_directory("adir");
  DeleteFile("WEGPLOT.$$$");
  EXPECT_FALSE(std::filesystem::exists("WEGPLOT.$$$"));
  // The second deletion must raise, not pass silently.
  EXPECT_EQ(CodeOf([] { DeleteFile("WEGPLOT.$$$"); }), kFileNotFound);
  EXPECT_EQ(CodeOf([] { DeleteFile("adir"); }), kPathFileAccessError);
  // The refused directory has to be left in place.
  EXPECT_TRUE(std::filesystem::exists("adir"));
}

}  // namespace
}  // namespace wegplot
