/*
 * Checks in a scratch directory that deleting a name removes the file or raises a failure code,
 * and that resolving a name gives one absolute path or nothing.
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
  EXPECT_EQ(CodeOf([] { DeleteFile("WEGPLOT.$$$"); }), kFileNotFound);
  // Even an empty directory is refused, with a different code from the missing name's.
  EXPECT_EQ(CodeOf([] { DeleteFile("adir"); }), kPathFileAccessError);
  EXPECT_TRUE(std::filesystem::exists("adir"));
}

// Links, "." and ".." resolved to the file's one absolute name; a chain
// that ends in nothing has none.
TEST(ResolvedName, OfLinksAndDotsOrNone) {
  ScratchDir dir;
  // The scratch path may itself lead through a symbolic link, so it is made canonical to match
  // fully resolved names.
  const std::string here = std::filesystem::canonical(dir.path()).string();
  std::filesystem::create_directory("sub");
  WriteFile("sub/f", "x");
  std::filesystem::create_symlink("sub/f", "link");
  std::filesystem::create_symlink("nowhere", "dangling");
  EXPECT_EQ(ResolvedName("link"), here + "/sub/f");
  EXPECT_EQ(ResolvedName("sub/../sub/./f"), here + "/sub/f");
  // This link exists and only its target is missing, while the next name has no entry at all.
  EXPECT_EQ(ResolvedName("dangling"), std::nullopt);
  EXPECT_EQ(ResolvedName("missing"), std::nullopt);
}

}  // namespace
}  // namespace wegplot
