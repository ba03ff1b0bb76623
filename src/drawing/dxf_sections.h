// The sections of a drawing around its entities: the header (and, for a
// drawing in a coordinate system, the tables of its line type, layers and
// text style), the opening of the entities, and the end of the file.
//
//   plane: WriteHeader(out, {F lines of the limits})
//     -> 0 SECTION 999 WEGPLOT V1.1 1/96 2 HEADER 9 $TEXTSTYLE 7 STANDARD
//        9 $EXTMIN 10 x 20 y 9 $EXTMAX 10 x 20 y 0 ENDSEC 0 SECTION 2 ENTITIES
//   in a coordinate system: the same limits, then $INSUNITS, $MEASUREMENT,
//     $DWGCODEPAGE, ENDSEC, a TABLES section, then the ENTITIES opening
//   WriteDrawingEnd(out) -> 0 ENDSEC 0 EOF
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "drawing/dxf_output.h"

namespace wegplot {

// The header comment of every drawing: a fixed text of the drawing, which
// stays as it is whatever the program's own version.
inline constexpr std::string_view kDrawingComment = "WEGPLOT V1.1 1/96";

// The drawing limits as their value lines, in the drawing's value form.
template <typename Line>
struct LimitLines {
  Line lower_x, lower_y, upper_x, upper_y;
};

// A layer of a drawing's layer table and its colour (a DXF colour number).
struct LayerEntry {
  std::string name;
  int colour;
};

// What a drawing in a coordinate system adds to its header: the unit
// ($INSUNITS, $MEASUREMENT) and the layers it uses.
struct GeoreferencedHeader {
  int insunits = 0;
  int measurement = 1;
  std::vector<LayerEntry> layers;
};

// The plane drawing's 28 header lines, the ENTITIES opening included.
void WriteHeader(FileLines& out, const LimitLines<FreeLine>& limits);
// The header and tables of a drawing in a coordinate system, the ENTITIES
// opening included.
void WriteHeader(FileLines& out, const LimitLines<CoordinateLine>& limits,
                 const GeoreferencedHeader& header);
// The end of the entities and of the file.
void WriteDrawingEnd(FileLines& out);

}  // namespace wegplot
