#include "drawing/proj_library.h"

#include <gtest/gtest.h>

#include <string>

#include "drawing/crs.h"

namespace wegplot {
namespace {

// The library built against: every function found, and calls through the
// table reach PROJ.
TEST(ProjLibrary, TheBuiltAgainstLibraryLoadsComplete) {
  const ProjLibrary proj;
  ASSERT_FALSE(proj.Error().has_value()) << *proj.Error();
  EXPECT_TRUE(proj.Loaded());
  EXPECT_EQ(CrsTransform(proj, "EPSG:2056").Name(), "CH1903+ / LV95");
}

// One line that names the library and gives the loader's reason; the table
// stays empty.
TEST(ProjLibrary, ALibraryThatCannotServeNamesItselfAndTheReason) {
  struct Case {
    const char* name;
    const char* message;
  } cases[] = {
      {"libwegplot-none.so.0",
       "cannot load PROJ's library libwegplot-none.so.0: libwegplot-none.so.0: cannot open "
       "shared object file: No such file or directory"},
      // A library that opens but is not PROJ: the first function missing.
      {"libm.so.6", "cannot load PROJ's library libm.so.6: "},
  };
  for (const Case& c : cases) {
    const ProjLibrary proj(c.name);
    ASSERT_TRUE(proj.Error().has_value()) << c.name;
    EXPECT_EQ(proj.Error()->rfind(c.message, 0), 0u) << *proj.Error();
    EXPECT_EQ(proj.Error()->find('\n'), std::string::npos) << *proj.Error();
    EXPECT_FALSE(proj.Loaded());
  }
  EXPECT_NE(ProjLibrary("libm.so.6").Error()->find("undefined symbol: proj_as_wkt"),
            std::string::npos);
}

}  // namespace
}  // namespace wegplot
