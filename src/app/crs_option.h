// The --crs option, checked with the rest of the command line, before any
// file is opened: a drawing in a coordinate system is in the system's own
// unit, so UNITS= does not go with it (SCALE= does: the plot scale), and the
// system must be one PROJ knows as projected. PROJ is loaded here, for such
// a command alone, before the run starts any thread.
//
//   --crs=EPSG:2056 units=km -> usage error "--crs and UNITS= do not go together: ..."
//   --crs=EPSG:2056 scale=25000 -> no change; proj loaded
//   --crs=EPSG:4326          -> usage error "--crs=EPSG:4326: EPSG:4326 is not a projected ..."
//   --crs=utm plotmode=cross -> no change; proj loaded
//   --crs=utm, no PROJ       -> usage error
//                               "--crs=utm: cannot load PROJ's library libproj.so.25: ..."
//   plotmode=cross           -> no change; proj stays empty
#pragma once

#include <optional>

#include "control/arguments.h"
#include "drawing/proj_library.h"

namespace wegplot {

// A command that converts with --crs gets PROJ in `proj`, and becomes a
// usage error when the option does not hold; any other command stays as it
// is and loads nothing.
void CheckCrsOption(CommandLine& command, std::optional<ProjLibrary>& proj);

}  // namespace wegplot
