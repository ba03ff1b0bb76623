// Pass 2 with --crs: the drawing in the user's coordinate system and, beside
// it, a .prj file of the same name with the system as ESRI WKT. Both are
// built without touching the earlier files and replace them together, only
// once both are complete (platform/replacement_group.h).
//
//   --crs=utm, data around 47.3 N 8.5 E, WEG.DXF -> WEG.DXF in EPSG:32632,
//     WEG.PRJ; notes "wegplot: --crs=utm: WGS 84 / UTM zone 32N (EPSG:32632)"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "control/parameters.h"
#include "control/screen.h"
#include "drawing/plane_pass.h"
#include "input/extents.h"
#include "input/pass1.h"
#include "platform/input_file.h"
#include "app/output_place.h"
#include "platform/output_file.h"
#include "platform/replacement_group.h"

namespace wegplot {

class ProjLibrary;

// Where the drawing goes and the input it must never be written over: by
// name for the fixed names (WEG.DAT), by identity for a named input.
struct DrawingPlace {
  std::string drawing = kDrawingFileName;
  std::string folder = ".";  // where the scratch file goes
  const char* never_overwrite_name = nullptr;
  std::optional<FileIdentity> never_overwrite;
  bool to_standard_output = false;  // -o -: no .prj
  // Set while a failure would be one at the output: opening the drawing and
  // its .prj, and putting them in place.
  bool* at_output = nullptr;
};

// What the drawing of `place` is: a file, a device or standard output.
OutputPlace OutputOf(const DrawingPlace& place);
// The input it is never written over, by identity.
std::optional<FileIdentity> NeverOverwrite(const DrawingPlace& place);
// The drawing's file opened as one of `group`, to replace the file there
// only once complete (or straight into a device or standard output), never
// written over the input `place` names.
OutputFile& OpenDrawingFile(ReplacementGroup& group, const DrawingPlace& place);
// Puts the group's files in place; a failure there is one at the output.
void CommitDrawingFiles(ReplacementGroup& group, const DrawingPlace& place);

// The .prj beside a drawing, its extension in the case of the drawing's:
//   "WEG.DXF" -> "WEG.PRJ"   "trip.dxf" -> "trip.prj"   "out/trip" -> "out/trip.prj"
//   "a.b/c" -> "a.b/c.prj"   "x.Dxf" -> "x.prj"
std::string ProjectionFileFor(const std::string& drawing);

// The drawing of the point file in `crs_text` ("utm": the zone of the centre
// of the latitudes' range and of the smallest range of longitudes, across
// 180 or not: state.cover), through `proj`, loaded. A position PROJ cannot transform fails with 5, its
// record then in state.record_line for the report. `notes` gets the lines
// for standard error: the UTM zone chosen, and once the drawing is written
// how many positions lie outside the system's area of use, if any.
// `threads` (the caller's own among them) as for the plane drawing.
void RunGeoreferencedPass(const ProjLibrary& proj, const std::string& crs_text,
                          const Extents& extents,
                          const DrawingStyle& style, InputFile& point_file,
                          const DrawingPlace& place, Pass1State& state, Screen& screen,
                          std::vector<std::string>& notes, int threads);

}  // namespace wegplot
