/*
 * Runs one GPX document through the converter with default settings and returns a descriptor for
 * the finished lines; the source comment is written before the reading starts.
 */
#include "gpx/gpx_input.h"

#include <vector>

#include "gpx/ascii_text.h"
#include "gpx/conversion.h"
#include "gpx/gpx_reader.h"
#include "gpx/section_order.h"

namespace wegplot::gpx {

int ConvertGpxForDrawing(int gpx_fd, std::string_view shown_name, std::string_view head,
                         const std::string& folder, Diagnostics& diag,
                         std::string_view output_shown) {
  const std::string name(shown_name);
  AsciiTransliterator ascii;
  SectionOrder sections(folder, output_shown.empty() ? name : std::string(output_shown), diag);
  WegDatConverter converter(ConversionSettings{}, sections, ascii, diag);
  converter.WriteSourceComments(std::vector<std::string>{name});
  ReadGpxDescriptor(gpx_fd, name, head, converter, diag);
  const int fd = sections.Finish().DescriptorForReading();
  // Reached only when reading and finishing have raised nothing, so a failed conversion prints no
  // summary.
  Warn(diag, ConversionSummary(name, converter.counts()));
  return fd;
}

}  // namespace wegplot::gpx
