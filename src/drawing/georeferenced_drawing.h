// Pass 2's drawing in a projected coordinate system (--crs): the same
// entities as the plane drawing, at the CRS's eastings and northings, with
// a header that says what a unit is, a TABLES section of the layers, and
// each run of connected track points as one POLYLINE.
//
// The header needs the extents of the projected positions before the first
// entity, so the point file is read once first: every position transformed
// (a batch at a time), the extents, the layers and the count outside the
// CRS's area of use kept, and the records stored, projected, in a scratch
// file beside the drawing, the track points as their finished entities;
// the track polylines go to a second one. The writing copies the
// polylines, then reads every record's entities in order.
//
//   T(47.0, 8.5), T(47.1, 8.6), W(47.05, 8.55, "HUT"), EPSG:2056, lines on ->
//     HEADER ($EXTMIN 2680721.63.. 1205983.59.., $INSUNITS 6, ...), TABLES
//     (layers 0, WAYPOINT, TRACK), ENTITIES: POLYLINE on TRACK with two
//     VERTEXes and SEQEND, two POINTs on TRACK, POINT TEXT CIRCLE on WAYPOINT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "drawing/crs.h"
#include "drawing/dxf_writer.h"
#include "input/point_file.h"
#include "platform/output_file.h"
#include "platform/scratch_store.h"

namespace wegplot {

// The extents of the projected positions, in the CRS's unit.
struct ProjectedBox {
  double x_low = 0, x_high = 0, y_low = 0, y_high = 0;
};

class GeoreferencedDrawing {
 public:
  // The scratch file goes to `scratch_folder` (the drawing's). With
  // `threads` 1 everything runs on the caller's thread; with more, batches
  // are read on it while one thread of its own reads their numbers and
  // transforms them with the transform's copies.
  GeoreferencedDrawing(const CrsTransform& crs, const DrawingStyle& style,
                       const std::string& scratch_folder, int threads = 1);

  // Positions gathered for one transform. Batches are transformed on
  // workers, each with its own copy of the transform, while later ones are
  // read, and stored in order.
  static constexpr std::size_t kBatchPositions = CrsTransform::kBatchSize;

  // Reads the point file to its end. A position PROJ cannot transform
  // raises 5, with `failed_record` set to its record as the point file
  // holds it ("T, 95.5 , 8.5 "). An interrupt stops it between batches.
  void Read(PointFileReader& points, std::string& failed_record);
  // The whole drawing, from "0","SECTION" to "EOF"; the file is not closed.
  void Write(OutputFile& drawing);

  const ProjectedBox& Box() const { return box_; }
  // Positions outside the CRS's area of use, drawn all the same.
  std::int64_t OutsideAreaOfUse() const { return outside_; }

 private:
  // Records read, waiting for their positions to be transformed, and then
  // the transformed positions.
  struct Batch {
    // A track point taken whole (PointFileReader::TakeTrackPoint) keeps
    // its two number texts at text_at, the latitude's first, and has its
    // values once its batch is projected; any other record its values
    // and its name or title.
    struct Pending {
      RecordKind kind;
      bool from_texts;
      std::int16_t route_number;
      std::uint32_t latitude_length;
      double latitude;
      double longitude;
      std::size_t text_at;  // in texts
      std::size_t text_length;
    };
    std::vector<Pending> pending;
    std::vector<std::uint32_t> pending_of;  // each position's record in pending
    std::string texts;
    std::vector<double> x;  // longitudes, then eastings
    std::vector<double> y;  // latitudes, then northings
    std::size_t transformed = 0;  // as CrsTransform::Transform gives it
    // The failure of a number text, and its position, which ends the
    // positions transformed.
    int number_failure = 0;
    // The value lines of the positions transformed, one after the other,
    // and where each ends; their extents; the count outside the area of use.
    std::string lines;
    std::vector<std::size_t> ends;
    // The POINT and VERTEX entities of its track points one after the
    // other, and where each position's end.
    struct Entities {
      std::string points;
      std::string vertices;
      std::vector<std::uint32_t> point_ends;
      std::vector<std::uint32_t> vertex_ends;
    };
    Entities entities;
    ProjectedBox box;
    std::int64_t outside = 0;
    void Clear();
  };
  // The batch's positions transformed with the transform's copy `copy`,
  // with their lines, entities and extents; on a worker while the drawing
  // reads on.
  void Project(Batch& batch, std::size_t copy) const;
  // The number texts of the records taken whole, for `count` positions from
  // `from`, up to the first that fails: how many were read.
  static std::size_t ReadNumbers(Batch& batch, std::size_t from, std::size_t count,
                                 int& failure);
  // The records of a transformed batch into the scratch file, with the
  // extents, layers and counts.
  void Store(Batch& batch, std::string& failed_record);
  // The track points `first` to `last` of a batch: their entities, and
  // their vertices in the polylines.
  void StoreTrackPoints(const Batch& batch, std::size_t first, std::size_t last);
  void WriteEntities(OutputFile& drawing);

  const CrsTransform& crs_;
  DrawingStyle style_;
  ScratchStore store_;
  // The track polylines, written as the records are stored: each run of
  // connected track points is one POLYLINE, from the point its first track
  // point is joined to (the track point or route waypoint before it) to its
  // last track point. A route waypoint ends a run; the first track point of
  // the file is joined to nothing before it.
  ScratchStore polylines_;
  std::int64_t vertices_ = 0;  // of the open run; 1 while it waits for its second
  bool first_track_point_ = true;
  // The value lines of the point a track point may be joined to.
  std::string previous_x_;
  std::string previous_y_;
  ProjectedBox box_;
  bool any_position_ = false;
  bool any_track_point_ = false;
  bool any_waypoint_ = false;
  // Route numbers in the order their layers first appear.
  std::vector<std::int16_t> route_numbers_;
  std::vector<bool> route_seen_;
  std::int64_t outside_ = 0;
  int threads_;
};

// The sizes of the symbols, in the CRS's unit: the radii of waypoint
// circles and of track and route waypoint marks (a track cross reaches
// twice as far), the height of labels and of route titles.
struct SymbolSizes {
  double waypoint_radius = 0, mark_size = 0, label_height = 0, title_height = 0;
};
// With `plot_scale` N > 0 (SCALE=N), those of a map plotted at 1:N: text
// 2.5 mm high on paper, waypoint circles 1.5 mm and track marks 0.5 mm in
// radius, route titles 1.5 times the text, N times as large on the ground
// and in units of `unit_metres` metres. With 0, as the plane drawing has
// them: shares of the larger span of `box` (0.015 the text, 0.005 the
// circles, 0.0005 the marks).
//   1:25000, metres          -> text 62.5, circles 37.5, marks 12.5, titles 93.75
//   1:1000, US survey feet   -> text 8.2021.., circles 4.9212.., marks 1.6404..
//   no plot scale, 8 x 5 km  -> text 120, circles 40, marks 4, titles 180
SymbolSizes SymbolSizesFor(const ProjectedBox& box, double plot_scale, double unit_metres);

// The paper for $PLIMMIN (0, 0) and $PLIMMAX, in the drawing's unit: A4,
// upright, or lying when the extents are wider than high. A reader that
// prints takes the paper from these limits; without them LibreCAD takes
// 210 x 297 drawing units, a page 210 m wide in metres, that pdftoppm
// cannot render. Only for metres and feet: a reader that does not know the code of
// a unit (US survey feet, 21) takes the limits as millimetres, and its
// default paper, 210 x 297 of them, is then right.
//   metre, 8 km x 5 km -> (0.297, 0.21)      foot, 1 x 2 -> (0.68897.., 0.97440..)
//   US survey foot, or no unit -> nullopt
struct Paper {
  double width = 0, height = 0;
};
std::optional<Paper> PaperLimits(const DrawingUnit& unit, const ProjectedBox& box);

// The value-line text of a coordinate or size in the CRS's unit: fixed
// decimals, rounded to a millionth, trailing zeros dropped.
//   2680721.6291234 -> "2680721.629123"   -0.5 -> "-0.5"   12.0 -> "12"
std::string CoordinateText(double value);

}  // namespace wegplot
