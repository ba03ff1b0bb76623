#include "platform/input_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/failure.h"
#include "support/failure_code.h"
#include "support/scratch_dir.h"

namespace wegplot {
namespace {

using testing::CodeOf;
using testing::ScratchDir;
using testing::WriteFile;

TEST(InputFile, OpenFailuresRaiseTheirCodes) {
  ScratchDir dir;
  std::filesystem::create_directory("WEG.DAT");
  WriteFile("plain", "x");
  EXPECT_EQ(CodeOf([] { InputFile in("MISSING.DAT"); }), kFileNotFound);
  EXPECT_EQ(CodeOf([] { InputFile in("nodir/WEG.DAT"); }), kPathNotFound);
  EXPECT_EQ(CodeOf([] { InputFile in("plain/WEG.DAT"); }), kPathNotFound);
  EXPECT_EQ(CodeOf([] { InputFile in("WEG.DAT"); }), kPathFileAccessError);
}

// A symbolic link that leads into a missing directory is a missing path,
// however it gets there; one that leads to a missing file in an existing
// directory is a missing file.
TEST(InputFile, DanglingLinksRaiseByWhereTheyLead) {
  ScratchDir dir;
  std::filesystem::create_directory("sub");
  std::filesystem::create_directory("sub/inner");
  std::filesystem::create_directory("top-only");
  const struct {
    const char* link;
    const char* target;
    int code;
  } cases[] = {
      {"into-missing-dir", "nodir/WEG.DAT", kPathNotFound},
      {"absolute-into-missing-dir", "/nonexistent-wegplot-dir/WEG.DAT", kPathNotFound},
      {"chain", "into-missing-dir", kPathNotFound},
      // A relative target is read from the link's own directory.
      {"sub/to-top-only", "top-only/WEG.DAT", kPathNotFound},
      {"sub/to-inner", "inner/WEG.DAT", kFileNotFound},
      {"sub/up-into-missing-dir", "../nodir/WEG.DAT", kPathNotFound},
      {"missing-in-existing-dir", "sub/missing", kFileNotFound},
      {"to-missing-file", "missing", kFileNotFound},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(::symlink(c.target, c.link), 0) << c.link;
  }
  for (const auto& c : cases) {
    EXPECT_EQ(CodeOf([&] { InputFile in(c.link); }), c.code) << c.link;
  }
}

}  // namespace
}  // namespace wegplot
