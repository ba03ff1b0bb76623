// GPX for wegplot's pass 1: a GPX document turned into WEG.DAT's lines by
// gpx2weg's reader and rules (its default settings), so that the drawing is
// the one gpx2weg's WEG.DAT gives. The lines are built in unnamed scratch
// files, so nothing appears in any folder, and memory stays flat. gpx2weg's
// warnings and its summary go to diag.fd; an interrupt noted meanwhile stops
// the reading (Interruption).
//
//   ConvertGpxForDrawing(fd, "trip.gpx", "", ".", diag)
//       -> a descriptor at the start of "Converted from GPX: trip.gpx\r\n..."
//          and "wegplot: trip.gpx: 0 waypoints, 812 track points, ..." on stderr
//   a malformed file -> Failure{kGpxMalformed}, diag.failure_text
//          "trip.gpx:3:7: mismatched tag"
#pragma once

#include <string>
#include <string_view>

#include "gpx/diagnostics.h"

namespace wegplot::gpx {

// `gpx_fd` is read to its end and stays open; `head` holds bytes already
// read from it (see ReadGpxDescriptor). The scratch files go in `folder`,
// the drawing's: a failure to make or write them names `output_shown`, the
// drawing ("trip.dxf: Permission denied"), or the input when it is empty.
// Returns a descriptor the caller closes.
int ConvertGpxForDrawing(int gpx_fd, std::string_view shown_name, std::string_view head,
                         const std::string& folder, Diagnostics& diag,
                         std::string_view output_shown = {});

}  // namespace wegplot::gpx
