// PROJ loaded once for a whole test program, as a run with --crs loads it;
// it stays open until the program ends.
//   CrsTransform crs(testing::LoadedProj(), "EPSG:2056");
#pragma once

#include "drawing/proj_library.h"

namespace wegplot::testing {

inline const ProjLibrary& LoadedProj() {
  static const ProjLibrary proj;
  return proj;
}

}  // namespace wegplot::testing
