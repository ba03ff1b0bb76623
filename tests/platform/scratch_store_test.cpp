#include "platform/scratch_store.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/failure.h"
#include "support/failure_code.h"
#include "support/scratch_dir.h"

namespace wegplot {
namespace {

// Several buffers' worth in pieces of odd sizes, read back twice in other
// pieces, then once as the buffer gives it after a first odd read;
// nothing shows in the folder.
TEST(ScratchStore, ReadsBackWhatWasAppendedAsOftenAsAskedAndLeavesNoName) {
  testing::ScratchDir dir;
  std::string bytes;
  for (int i = 0; bytes.size() < 3 * ScratchStore::kBufferSize + 17; ++i) {
    bytes += std::to_string(i) + ",";
  }
  ScratchStore store(".");
  for (std::size_t at = 0; at < bytes.size(); at += 1000) {
    store.Append(bytes.data() + at, std::min<std::size_t>(1000, bytes.size() - at));
  }
  EXPECT_TRUE(testing::DirectoryListing().empty());
  for (int round = 0; round < 2; ++round) {
    store.Rewind();
    std::string back(bytes.size() + 10, '\0');
    std::size_t got = 0;
    while (const std::size_t n = store.Read(back.data() + got, 7777)) got += n;
    back.resize(got);
    EXPECT_EQ(back, bytes);
  }
  store.Rewind();
  std::string back(5, '\0');
  ASSERT_EQ(store.Read(back.data(), 5), 5u);
  for (std::string_view some; !(some = store.ReadSome()).empty();) {
    EXPECT_LE(some.size(), ScratchStore::kBufferSize);
    back += some;
  }
  EXPECT_EQ(back, bytes);
  ScratchStore empty(".");
  empty.Append(nullptr, 0);
  empty.Rewind();
  char c;
  EXPECT_EQ(empty.Read(&c, 1), 0u);
  EXPECT_TRUE(empty.ReadSome().empty());
}

TEST(ScratchStore, FailsAsCreatingAFileDoes) {
  testing::ScratchDir dir;
  EXPECT_EQ(testing::CodeOf([] { ScratchStore("no-such-folder"); }), kPathNotFound);
}

}  // namespace
}  // namespace wegplot
