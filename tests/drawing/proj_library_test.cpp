#include "drawing/proj_library.h"

#include <gtest/gtest.h>

#include <string>

namespace wegplot {
namespace {

// The library built against: every function found, and calls through the
// table reach PROJ.
TEST(ProjLibrary, TheBuiltAgainstLibraryLoadsComplete) {
  const ProjLibrary proj;
  ASSERT_FALSE(proj.Error().has_value()) << *proj.Error();
  const ProjApi& api = proj.Api();
  PJ_CONTEXT* context = api.proj_context_create();
  ASSERT_NE(context, nullptr);
  PJ* crs = api.proj_create(context, "EPSG:2056");
  ASSERT_NE(crs, nullptr);
  EXPECT_EQ(api.proj_get_type(crs), PJ_TYPE_PROJECTED_CRS);
  EXPECT_STREQ(api.proj_get_name(crs), "CH1903+ / LV95");
  api.proj_destroy(crs);
  api.proj_context_destroy(context);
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
    EXPECT_EQ(proj.Api().proj_create, nullptr);
  }
  EXPECT_NE(ProjLibrary("libm.so.6").Error()->find("undefined symbol: proj_as_wkt"),
            std::string::npos);
}

}  // namespace
}  // namespace wegplot
