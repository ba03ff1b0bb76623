#include "platform/folder_lock.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/failure.h"
#include "support/failure_code.h"
#include "support/scratch_dir.h"

namespace wegplot {
namespace {

using testing::CodeOf;
using testing::ScratchDir;

// The lock belongs to the descriptor, so a second FolderLock stands for a
// second run even inside one process.
TEST(FolderLock, OneHolderPerFolderAndNoFileCreated) {
  ScratchDir dir;
  std::filesystem::create_directory("other");
  {
    FolderLock first(".");
    EXPECT_TRUE(first.held());
    EXPECT_EQ(CodeOf([] { FolderLock second("."); }), kPermissionDenied);
    // Another folder is another lock.
    EXPECT_EQ(CodeOf([] { FolderLock elsewhere("other"); }), 0);
  }
  EXPECT_EQ(CodeOf([] { FolderLock again("."); }), 0);
  EXPECT_EQ(CodeOf([] { FolderLock missing("nodir"); }), kFileNotFound);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace wegplot
