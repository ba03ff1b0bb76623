#include "platform/shared_library.h"

#include <gtest/gtest.h>

#include <string>

namespace wegplot {
namespace {

TEST(SharedLibrary, FindsAFunctionThatCallsThrough) {
  const SharedLibrary libm("libm.so.6");
  ASSERT_TRUE(libm.IsOpen()) << libm.Error();
  EXPECT_EQ(libm.Error(), "");
  std::string error;
  void* address = libm.Find("sqrt", error);
  ASSERT_NE(address, nullptr) << error;
  EXPECT_EQ(error, "");
  EXPECT_EQ(reinterpret_cast<double (*)(double)>(address)(2.25), 1.5);
}

// The failures carry the loader's reason, with the name that failed.
TEST(SharedLibrary, AMissingLibraryOrSymbolGivesTheReason) {
  const SharedLibrary none("libwegplot-none.so.0");
  EXPECT_FALSE(none.IsOpen());
  EXPECT_EQ(none.Error(),
            "libwegplot-none.so.0: cannot open shared object file: No such file or directory");

  const SharedLibrary libm("libm.so.6");
  ASSERT_TRUE(libm.IsOpen()) << libm.Error();
  std::string error;
  EXPECT_EQ(libm.Find("wegplot_no_such_symbol", error), nullptr);
  EXPECT_NE(error.find("libm.so.6: undefined symbol: wegplot_no_such_symbol"), std::string::npos)
      << error;
  // A later look-up that succeeds has no stale reason to give.
  std::string later;
  EXPECT_NE(libm.Find("sqrt", later), nullptr);
  EXPECT_EQ(later, "");
}

}  // namespace
}  // namespace wegplot
