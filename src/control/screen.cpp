#include "control/progress_screen.h"

#include "textio/write_items.h"

namespace wegplot {

namespace {

void WriteAt(Console& console, int row, int column, std::string_view text) {
  console.PlaceCursor(row, column);
  WriteText(console, text);
}

}  // namespace

void DrawStaticScreen(Console& console, const Settings& settings, std::string_view version_text) {
  WriteAt(console, 1, 15, "Garmin Route/Waypoint/Tracklog --> DXF Conversion");
  WriteAt(console, 1, 70, version_text);
  WriteAt(console, 2, 14, "+ + + + + + + + + + + + + + + + + + + + + + + + + +");
  EndLine(console);
  WriteAt(console, 5, 1, "Processing:");
  WriteAt(console, 7, 5, "Comment  Record:");
  WriteAt(console, 9, 5, "Waypoint Record:");
  WriteAt(console, 11, 5, "Tracklog Record:");
  WriteAt(console, 13, 5, "Route(s) Record:");
  WriteAt(console, 5, 35, "Parameters:");
  WriteAt(console, 7, 40, "Conversion Units:     ");
  WriteAt(console, 9, 40, "Map Scale Factor:   1:");
  WriteAt(console, 11, 40, "Plotting: ");
  WriteText(console, settings.plot_mode);
  WriteText(console, " ");
  WriteText(console, settings.connect_lines ? "w/connecting lines." : "w/o connecting lines.");
  WriteAt(console, 13, 40, "Distances per WGS-84 Ellipsoid Model");
  WriteAt(console, 7, 60, settings.units_name);
  console.PlaceCursor(9, 62);
  WriteNumber(console, settings.scale_denominator);
}

}  // namespace wegplot
