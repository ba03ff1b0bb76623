/*
 * Converts the points of a finished first pass into a drawing in a projected coordinate system and
 * commits it in one group with its .prj. RunGeoreferencedPass settles the system, transforms the
 * points into a drawing held apart from the output, and only then opens, fills and commits the
 * files. The helpers translate a DrawingPlace for the output functions and are shared with the
 * plane drawing. Steps that touch the output run inside AtOutput, whose flag tells the caller's
 * error handler where a failure arose.
 */
#include "app/georeferenced_pass.h"

#include <filesystem>

#include "app/output_place.h"
#include "drawing/crs.h"
#include "drawing/crs_pass.h"
#include "drawing/georeferenced_drawing.h"

namespace wegplot {
namespace {

constexpr std::string_view kNotePrefix = "wegplot: ";

// A drawing written into a device or a pipe (/dev/null) has no file for
// a .prj to stand beside.
bool IsStream(const std::string& name) {
  std::error_code error;
  const auto status = std::filesystem::status(name, error);
  // The status follows links, so a link to /dev/null counts as a stream. A name that does not
  // exist yet gives false and is handled as a file to create.
  return !error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
}

}  // namespace

std::string ProjectionFileFor(const std::string& drawing) {
  const std::size_t base = drawing.find_last_of('/') + 1;  // npos + 1 == 0
  const std::size_t dot = drawing.rfind('.');
  std::string name = drawing;
  bool upper = false;
  // A dot in a folder name or at the start of the base name begins no extension: "out/.dxf" has
  // base 4 and dot 4, keeps its whole name and becomes "out/.dxf.prj".
  if (dot != std::string::npos && dot > base) {
    // Upper case needs at least one character after the dot and nothing but A to Z there, so "X."
    // and "X.D1" both get ".prj".
    upper = dot + 1 < drawing.size();
    for (std::size_t i = dot + 1; i < drawing.size(); ++i) {
      if (drawing[i] < 'A' || drawing[i] > 'Z') upper = false;
    }
    name.resize(dot);
  }
  return name + (upper ? ".PRJ" : ".prj");
}

OutputPlace OutputOf(const DrawingPlace& place) {
  OutputPlace output;
  output.name = place.drawing;
  // Standard output is settled first, so "-" is not looked up as a file name.
  output.form = place.to_standard_output  ? OutputForm::kStandardOutput
                : IsStream(place.drawing) ? OutputForm::kStream
                                          : OutputForm::kFile;
  return output;
}

// A name, when set, wins over a stored identity and is looked up anew at each call.
std::optional<FileIdentity> NeverOverwrite(const DrawingPlace& place) {
  return place.never_overwrite_name != nullptr
             ? IdentityOf(std::string(place.never_overwrite_name))
             : place.never_overwrite;
}

namespace {

// Marks what runs meanwhile as a failure at the output, if it raises.
template <typename Step>
auto AtOutput(const DrawingPlace& place, Step step) -> decltype(step()) {
  // When the step raises, the reset below is skipped and the flag stays true for whoever catches
  // the failure.
  if (place.at_output != nullptr) *place.at_output = true;
  auto&& result = step();
  if (place.at_output != nullptr) *place.at_output = false;
  return result;
}

}  // namespace

OutputFile& OpenDrawingFile(ReplacementGroup& group, const DrawingPlace& place) {
  // The explicit reference type keeps the lambda from returning OutputFile by value; the group's
  // own object must reach the caller.
  return AtOutput(place, [&]() -> OutputFile& {
    return OpenDrawing(group, OutputOf(place), NeverOverwrite(place));
  });
}

void CommitDrawingFiles(ReplacementGroup& group, const DrawingPlace& place) {
  AtOutput(place, [&] {
    group.Commit();
    // AtOutput binds the step's result to a variable, so the step has to return something.
    return 0;
  });
}

void RunGeoreferencedPass(const ProjLibrary& proj, const std::string& crs_text,
                          const Extents& extents,
                          const DrawingStyle& style, InputFile& point_file,
                          const DrawingPlace& place, Pass1State& state, Screen& screen,
                          std::vector<std::string>& notes, int threads) {
  const double centre_latitude = (extents.min_latitude + extents.max_latitude) / 2;
  // The centre of the smallest range of longitudes, which may cross 180.
  const double centre_longitude = CoverCentre(state.cover)
                                      .value_or((extents.min_longitude + extents.max_longitude) / 2);
  std::string system = crs_text;
  // Only the keyword is replaced by a zone's code; the comparison with crs_text further down then
  // tells whether a zone was chosen and needs a note.
  if (IsUtmKeyword(crs_text)) system = UtmCrsFor(centre_latitude, centre_longitude);
  // A copy of the transform for each thread that may transform a batch,
  // the caller's among them.
  const CrsTransform crs(proj, system, threads);
  if (system != crs_text) {
    notes.push_back(std::string(kNotePrefix) + "--crs=" + crs_text + ": " + crs.Name() + " (" +
                    system + ")");
  }
  notes.push_back(std::string(kNotePrefix) + "transformation: " +
                  crs.OperationAt(centre_latitude, centre_longitude));
  screen.ShowDrawingStarted();
  GeoreferencedDrawing drawing(crs, style, place.folder);
  PointFileReader points(point_file);
  // Every point is transformed before the output is opened, so a position that fails here leaves
  // no output file begun.
  ReadGeoreferenced(points, crs, drawing, state.record_line, threads);
  point_file.Close();

  ReplacementGroup files;
  drawing.Write(OpenDrawingFile(files, place));
  // Asked of the form, not the name: a device or standard output gets the drawing alone.
  if (OutputOf(place).HasFilesBeside()) {
    OutputFile& prj = AtOutput(place, [&]() -> OutputFile& {
      return files.Add(ProjectionFileFor(place.drawing), NeverOverwrite(place),
                       OutputKind::kOwnReplacement);
    });
    prj.Write(crs.EsriWkt());
  }
  // Both files must be complete by now, since this one commit puts the drawing and its .prj in
  // place.
  CommitDrawingFiles(files, place);
  screen.ShowDrawingCompleted();
  if (const std::int64_t outside = drawing.OutsideAreaOfUse()) {
    notes.push_back(std::string(kNotePrefix) + std::to_string(outside) +
                    (outside == 1 ? " position lies" : " positions lie") + " outside the area of use of " +
                    crs.Name());
  }
}

}  // namespace wegplot
