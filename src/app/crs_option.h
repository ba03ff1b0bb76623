// The --crs option, checked with the rest of the command line, before any
// file is opened: a drawing in a coordinate system is in the system's own
// unit at 1:1, so UNITS= and SCALE= do not go with it, and the system must
// be one PROJ knows as projected.
//
//   --crs=EPSG:2056 units=km -> usage error "--crs and UNITS= do not go together: ..."
//   --crs=EPSG:4326          -> usage error "--crs=EPSG:4326: EPSG:4326 is not a projected ..."
//   --crs=utm plotmode=cross -> no change
#pragma once

#include "control/arguments.h"

namespace wegplot {

// A command that converts with --crs becomes a usage error when the option
// does not hold; any other command stays as it is.
void CheckCrsOption(CommandLine& command);

}  // namespace wegplot
