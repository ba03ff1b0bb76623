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
#include <string>
#include <vector>

#include "drawing/crs.h"
#include "drawing/dxf_output.h"
#include "drawing/plane_pass.h"
#include "drawing/record_rules.h"
#include "input/point_file.h"
#include "platform/output_file.h"
#include "platform/scratch_store.h"

namespace wegplot {

// The extents of the projected positions, in the CRS's unit.
using ProjectedBox = DrawingBox<double>;

class GeoreferencedDrawing {
 public:
  // The scratch files go to `scratch_folder` (the drawing's).
  GeoreferencedDrawing(const CrsTransform& crs, const DrawingStyle& style,
                       const std::string& scratch_folder);

  // Positions gathered for one transform.
  static constexpr std::size_t kBatchPositions = CrsTransform::kBatchSize;

  // A position's value lines, in a batch's lines; z is empty in a flat
  // drawing.
  struct Position {
    std::string_view x;
    std::string_view y;
    std::string_view z;
  };
  // The same, kept past its batch.
  struct KeptPosition {
    KeptPosition() = default;
    explicit KeptPosition(const Position& at) : x(at.x), y(at.y), z(at.z) {}
    std::string x;
    std::string y;
    std::string z;
  };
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
      std::uint32_t layer = 0;  // a track point's (GpxRuns)
      double elevation = 0;     // metres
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
    // The value lines of the positions transformed, one after the other
    // (X, Y and Z, which is empty in a flat drawing), and where each ends;
    // their extents; the count outside the area of use.
    std::string lines;
    std::vector<std::size_t> ends;
    // The POINT and VERTEX entities of its track points one after the
    // other, and where each position's end.
    struct Entities {
      // The first points_used and vertices_used bytes count: the strings
      // keep their room from batch to batch.
      std::string points;
      std::string vertices;
      std::size_t points_used = 0;
      std::size_t vertices_used = 0;
      std::vector<std::uint32_t> point_ends;
      std::vector<std::uint32_t> vertex_ends;
    };
    Entities entities;
    ProjectedBox box;
    std::int64_t outside = 0;
    bool Empty() const { return pending.empty(); }
    void Clear();
    // The value lines of the transformed position `position`.
    Position At(std::size_t position) const;
  };

  // The value lines of a batch's transformed positions and the entities of
  // its track points that need no size; on any thread, a batch at a time.
  void Prepare(Batch& batch) const;
  // The records of a prepared batch into the scratch file, in file order,
  // with the extents, layers and counts. A position that was not
  // transformed fails: with its number's failure, or with 5 and
  // `failed_record` set to its record as the point file holds it
  // ("T, 95.5 , 8.5 ").
  void Store(Batch& batch, std::string& failed_record);
  // The whole drawing, its sections from the first to the end of the file
  // (drawing/dxf_sections.h); the file is not closed.
  void Write(OutputFile& drawing);

  const ProjectedBox& Box() const { return box_; }
  const DrawingStyle& Style() const { return style_; }
  // Positions outside the CRS's area of use, drawn all the same.
  std::int64_t OutsideAreaOfUse() const { return outside_; }

 private:
  // The track points `first` to `last` of a batch: their entities, and
  // their vertices in the polylines.
  void StoreTrackPoints(const Batch& batch, std::size_t first, std::size_t last);
  // Finished entities into the scratch file, in their place among the records.
  void StoreBytes(std::string_view bytes);
  void WriteEntities(FileLines& out);

  const CrsTransform& crs_;
  DrawingStyle style_;
  ScratchStore store_;
  // The track polylines, written as the records are stored: each run of
  // joined track points is one POLYLINE (TrackRuns), gathered for a batch
  // and then appended.
  ScratchStore polylines_;
  std::string polyline_bytes_;
  std::size_t polyline_used_ = 0;  // of polyline_bytes_, which keeps its room
  GatheredLines polyline_out_{polyline_bytes_, polyline_used_};
  std::string entity_bytes_;  // a route line, while it is put together
  RecordRules rules_;
  TrackRuns runs_;
  PreviousPoint<KeptPosition> previous_;
  // TRACK, then a GPX's track layers (GpxRuns).
  std::vector<LayerHeads> tracks_;
  std::uint32_t run_layer_ = 0;  // of the open polyline
  LayerHeads route_heads_{""};
  ProjectedBox box_;
  bool any_position_ = false;
  bool any_track_point_ = false;
  bool any_waypoint_ = false;
  // Route numbers in the order their layers first appear.
  std::vector<std::int16_t> route_numbers_;
  std::vector<bool> route_seen_;
  std::int64_t outside_ = 0;
};


}  // namespace wegplot
