/*
 * Builds the drawing in two stages, since the header's extents are settled only once the last
 * position is known. Prepare turns a transformed batch into text lines and ready track entities
 * and leaves the object unchanged. Store then takes the batches strictly in file order, because
 * the record rules, the open polyline and the previous point carry over from one batch to the
 * next; it widens the extents and fills the two scratch stores. Write comes after the last Store:
 * header, polylines, then the stored records, with the symbols sized from the final extents or the
 * plot scale.
 */
#include "drawing/georeferenced_drawing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "drawing/dxf_output.h"
#include "drawing/dxf_sections.h"
#include "platform/failure.h"
#include "platform/interrupt_poll.h"
#include "textio/number_text.h"

namespace wegplot {
namespace {

// A record as the scratch file stores it: this head, then the value lines
// of its coordinates ("2680721.63\r\n"), then its text. The coordinates are
// written once here, and copied from here into the entities; the few
// entities that compute with them read them back from their lines.
// Besides the records' kinds, one of its own: finished entities (their
// bytes as the text).
constexpr std::uint8_t kStoredBytes = 0xFF;

// Goes to the scratch store and back as raw memory within one run, so padding and byte order need
// no care. The three coordinate lengths tell the reader where to split the bytes that follow. The
// text length is 32 bits wide because it also counts whole blocks of finished entities.
struct StoredHead {
  std::uint8_t kind;
  std::int16_t route_number;
  std::uint16_t x_length;
  std::uint16_t y_length;
  std::uint16_t z_length;
  std::uint32_t text_length;
  std::uint32_t layer;  // a track point's
};

// Store moves its position cursor on by this test, so it must be true for exactly the kinds that
// were given an entry in pending_of.
bool HasPosition(RecordKind kind) {
  return kind == RecordKind::kTrackPoint || kind == RecordKind::kWaypoint ||
         kind == RecordKind::kRouteWaypoint;
}

// Serves only the text of a failed record; the kinds without a position of their own to fail never
// get that far.
std::string_view TagOf(RecordKind kind) {
  switch (kind) {
    case RecordKind::kTrackPoint: return "T";
    case RecordKind::kWaypoint: return "W";
    case RecordKind::kRouteWaypoint: return "R";
    case RecordKind::kRouteHeader: return "Title";
    case RecordKind::kRunStart:
    case RecordKind::kUnknown: break;
  }
  return "";
}


// The value of a coordinate line: "2680721.63\r\n" -> 2680721.63.
double ValueOf(std::string_view line) {
  double value = 0;
  // Stops by itself at the line's "\r" and takes a decimal point whatever the locale. Text that is
  // no number leaves the value at 0.
  std::from_chars(line.data(), line.data() + line.size(), value);
  return value;
}

// A record read back from the scratch file.
class StoredReader {
 public:
  explicit StoredReader(ScratchStore& store) : store_(store) { store_.Rewind(); }
  bool Next() {
    // Running out of bytes at a head is the normal end of the records; running out after a whole
    // head is a failure.
    if (store_.Read(&head, sizeof head) != sizeof head) return false;
    // The buffer is reused, so the views handed out by XLine, YLine, ZLine and Text hold only
    // until the next call of Next.
    lines.resize(head.x_length + head.y_length + head.z_length + head.text_length);
    if (store_.Read(lines.data(), lines.size()) != lines.size()) Raise(kInputPastEndOfFile);
    return true;
  }
  // Check head.kind against kStoredBytes first: that value is not one of the RecordKind
  // enumerators.
  RecordKind Kind() const { return static_cast<RecordKind>(head.kind); }
  std::string_view XLine() const { return std::string_view(lines).substr(0, head.x_length); }
  std::string_view YLine() const {
    return std::string_view(lines).substr(head.x_length, head.y_length);
  }
  std::string_view ZLine() const {
    return std::string_view(lines).substr(head.x_length + head.y_length, head.z_length);
  }
  std::string_view Text() const {
    return std::string_view(lines).substr(head.x_length + head.y_length + head.z_length);
  }

  StoredHead head{};

 private:
  ScratchStore& store_;
  std::string lines;
};

// The ends of a cross's strokes, from the value of its point's lines.
struct CrossEnds {
  // A reference to the reader, so the ends must be taken before it moves to the next record. They
  // start from the value as written: an X line of 100.00 and a reach of 2 give 98 and 102.
  const StoredReader& stored;
  double reach;
  std::pair<CoordinateLine, CoordinateLine> Horizontal() const {
    const double x = ValueOf(stored.XLine());
    return {CoordinateLine(x - reach), CoordinateLine(x + reach)};
  }
  std::pair<CoordinateLine, CoordinateLine> Vertical() const {
    const double y = ValueOf(stored.YLine());
    return {CoordinateLine(y - reach), CoordinateLine(y + reach)};
  }
};

}  // namespace

// The transform is kept by reference and must outlive the drawing. route_seen_ has one flag for
// each of the 65536 values a 16-bit route number can take.
GeoreferencedDrawing::GeoreferencedDrawing(const CrsTransform& crs, const DrawingStyle& style,
                                           const std::string& scratch_folder)
    : crs_(crs),
      style_(style),
      store_(scratch_folder),
      polylines_(scratch_folder),
      rules_(style.connect_lines),
      route_seen_(1 << 16, false) {
  // The order is fixed, as a record's layer number indexes this list directly: 0 is TRACK, and a
  // GPX's first track layer is 1.
  tracks_.emplace_back(kTrackLayer);
  if (style.gpx != nullptr) {
    for (const std::string& layer : style.gpx->track_layers) tracks_.emplace_back(layer);
  }
}

// The entity strings are left as they are and only their used counts go back to 0. The lists of
// ends must be emptied with them, since Prepare appends to both.
void GeoreferencedDrawing::Batch::Clear() {
  pending.clear();
  pending_of.clear();
  texts.clear();
  x.clear();
  y.clear();
  transformed = 0;
  number_failure = 0;
  lines.clear();
  ends.clear();
  entities.points_used = 0;
  entities.vertices_used = 0;
  entities.point_ends.clear();
  entities.vertex_ends.clear();
  box = {};
  outside = 0;
}

void GeoreferencedDrawing::Prepare(Batch& batch) const {
  // The value lines of the positions transformed, then the track points'
  // entities, ready to be copied.
  batch.lines.clear();
  batch.ends.clear();
  const bool three_d = style_.ThreeD();
  const double metres = crs_.Unit().metres;
  for (std::size_t i = 0; i < batch.transformed; ++i) {
    batch.lines.append(CoordinateLine(batch.x[i]).View());
    batch.ends.push_back(batch.lines.size());
    batch.lines.append(CoordinateLine(batch.y[i]).View());
    batch.ends.push_back(batch.lines.size());
    // The elevation in the CRS's unit.
    if (three_d) {
      // For a unit of 0.3048 metres, an elevation of 30.48 metres becomes 100.
      batch.lines.append(
          CoordinateLine(batch.pending[batch.pending_of[i]].elevation / metres).View());
    }
    // Added in a flat drawing too, where it equals the end of Y. At counts on three ends for each
    // position.
    batch.ends.push_back(batch.lines.size());
  }
  const bool points = style_.track_symbol == TrackSymbol::kPoint;
  const bool vertices = style_.connect_lines;
  Batch::Entities& entities = batch.entities;
  GatheredLines point_out(entities.points, entities.points_used);
  GatheredLines vertex_out(entities.vertices, entities.vertices_used);
  // A second loop, because At returns views into batch.lines, and appending further lines could
  // move that string's memory.
  for (std::size_t i = 0; i < batch.transformed; ++i) {
    const Batch::Pending& pending = batch.pending[batch.pending_of[i]];
    if (pending.kind == RecordKind::kTrackPoint) {
      const Position at = batch.At(i);
      const LayerHeads& heads = tracks_[pending.layer];
      if (points) WritePoint(point_out, heads, at.x, at.y, at.z);
      if (vertices) WriteVertex(vertex_out, heads, at.x, at.y, at.z);
    }
    // Noted for every position, including those that are no track point, so that the lists can be
    // indexed by position. A position without an entity repeats the end before it, which makes its
    // slice empty.
    entities.point_ends.push_back(static_cast<std::uint32_t>(entities.points_used));
    entities.vertex_ends.push_back(static_cast<std::uint32_t>(entities.vertices_used));
  }
}

void GeoreferencedDrawing::Store(Batch& batch, std::string& failed_record) {
  const std::size_t done = batch.transformed;
  // Runs beside `record` but counts only records with a position: for Title, R, R the records are
  // 0, 1, 2 and the two waypoints are positions 0 and 1.
  std::size_t position = 0;
  for (std::size_t record = 0; record < batch.pending.size(); ++record) {
    const Batch::Pending& pending = batch.pending[record];
    // With from_texts set, the bytes at text_at are the two number texts and not a name, so no
    // text is stored.
    const std::string_view text =
        pending.from_texts
            ? std::string_view()
            : std::string_view(batch.texts.data() + pending.text_at, pending.text_length);
    StoredHead head{static_cast<std::uint8_t>(pending.kind),
                    pending.route_number,
                    0,
                    0,
                    0,
                    static_cast<std::uint32_t>(text.size()),
                    pending.layer};
    std::string_view lines;
    if (HasPosition(pending.kind)) {
      // The first position that was not transformed. All records before it are stored by now, so
      // the failure reported is the first in file order, and a number that could not be read comes
      // before a position that could not be projected.
      if (position == done) {
        if (batch.number_failure != 0) Raise(batch.number_failure);
        char number[kMaxNumberTextLength];
        // The number text brings its own leading blank: "T," then " 95.5", " ,", " 8.5" and " "
        // make "T, 95.5 , 8.5 ".
        failed_record = std::string(TagOf(pending.kind)) + ",";
        failed_record.append(number, FormatNumberText(number, pending.latitude));
        failed_record += " ,";
        failed_record.append(number, FormatNumberText(number, pending.longitude));
        failed_record += " ";
        if (pending.kind != RecordKind::kTrackPoint) failed_record += "," + std::string(text);
        Raise(kIllegalFunctionCall);
      }
      if (pending.kind == RecordKind::kTrackPoint) {
        // The track points that follow, transformed in the same part.
        std::size_t last = position;
        // Stops at the last transformed position even if more track points follow. With five track
        // points and three transformed, positions 0 to 2 are stored here, and the next turn of the
        // loop meets position 3 and raises.
        while (record + 1 < batch.pending.size() &&
               batch.pending[record + 1].kind == RecordKind::kTrackPoint && last + 1 < done) {
          ++record;
          ++last;
        }
        StoreTrackPoints(batch, position, last);
        position = last + 1;
        // Skips the steps of rules_ and runs_ below, which StoreTrackPoints has already made for
        // each of these points; a second step would upset the runs.
        continue;
      }
      const Position at = batch.At(position);
      ++position;
      head.x_length = static_cast<std::uint16_t>(at.x.size());
      head.y_length = static_cast<std::uint16_t>(at.y.size());
      head.z_length = static_cast<std::uint16_t>(at.z.size());
      // X, Y and Z lie next to each other in the batch's lines, so one view from the start of X
      // covers all three.
      lines = std::string_view(at.x.data(), at.x.size() + at.y.size() + at.z.size());
      if (pending.kind == RecordKind::kWaypoint) any_waypoint_ = true;
    } else if (pending.kind == RecordKind::kRouteHeader) {
      // The unsigned form makes a negative number a valid index: -1 uses flag 65535.
      const auto slot = static_cast<std::uint16_t>(pending.route_number);
      if (!route_seen_[slot]) route_numbers_.push_back(pending.route_number);
      route_seen_[slot] = true;
      route_heads_ = LayerHeads(RouteLayerName(pending.route_number));
    }
    store_.Append(&head, sizeof head);
    store_.Append(lines.data(), lines.size());
    store_.Append(text.data(), text.size());
    const RecordStep step = rules_.Next(pending.kind);
    // A record that is no track point can end a run. The SEQEND goes on the layer the run was
    // opened with.
    if (runs_.Next(pending.kind, step).close) {
      WriteSeqend(polyline_out_, tracks_[run_layer_].Name());
    }
    if (pending.kind == RecordKind::kRouteWaypoint) {
      // Its circle and label are drawn when written; its line back now.
      const Position at = batch.At(position - 1);
      previous_.Apply(step, KeptPosition(at), [&](const KeptPosition& previous) {
        std::string& bytes = entity_bytes_;
        bytes.clear();
        StringLines line_out(bytes);
        // From the new waypoint back to the previous one, each end with its own elevation. The
        // bytes are stored after the waypoint's record, so the line is drawn after its circle and
        // label.
        WriteLine(line_out, route_heads_, at.x, at.y, std::string_view(previous.x),
                  std::string_view(previous.y), at.z, previous.z);
        StoreBytes(bytes);
      });
    }
  }
  if (done > 0) {
    // The first batch with positions supplies the starting box, so the default values of box_
    // never enter the extents. A batch with none transformed is left out for the same reason.
    if (!any_position_) box_ = batch.box;
    any_position_ = true;
    box_.x_low = std::min(box_.x_low, batch.box.x_low);
    box_.x_high = std::max(box_.x_high, batch.box.x_high);
    box_.y_low = std::min(box_.y_low, batch.box.y_low);
    box_.y_high = std::max(box_.y_high, batch.box.y_high);
  }
  outside_ += batch.outside;
  // A polyline still open here simply goes on in the next batch's bytes, as the store is copied
  // out in one piece.
  polylines_.Append(polyline_bytes_.data(), polyline_used_);
  polyline_used_ = 0;
  batch.Clear();
}

GeoreferencedDrawing::Position GeoreferencedDrawing::Batch::At(std::size_t position) const {
  // A position starts where the Z of the one before ended: position 1 begins at ends[2], and its
  // X, Y and Z end at ends[3], ends[4] and ends[5].
  const std::size_t begin = position == 0 ? 0 : ends[3 * position - 1];
  const std::size_t x_end = ends[3 * position];
  const std::size_t y_end = ends[3 * position + 1];
  const std::size_t z_end = ends[3 * position + 2];
  return {std::string_view(lines).substr(begin, x_end - begin),
          std::string_view(lines).substr(x_end, y_end - x_end),
          std::string_view(lines).substr(y_end, z_end - y_end)};
}

void GeoreferencedDrawing::StoreBytes(std::string_view bytes) {
  // All coordinate lengths are 0, so the reader finds the whole block in Text.
  const StoredHead head{kStoredBytes, 0, 0, 0, 0, static_cast<std::uint32_t>(bytes.size()), 0};
  store_.Append(&head, sizeof head);
  store_.Append(bytes.data(), bytes.size());
}

void GeoreferencedDrawing::StoreTrackPoints(const Batch& batch, std::size_t first,
                                            std::size_t last) {
  any_track_point_ = true;
  const Batch::Entities& entities = batch.entities;
  // The bytes of positions `from` to `to`.
  auto slice = [&](const std::string& bytes, const std::vector<std::uint32_t>& ends,
                   std::size_t from, std::size_t to) {
    // Takes both positions inclusive: with ends 40, 90, 140, positions 1 to 2 are the bytes from
    // 40 up to 140.
    const std::size_t begin = from == 0 ? 0 : ends[from - 1];
    return std::string_view(bytes).substr(begin, ends[to] - begin);
  };
  if (style_.track_symbol == TrackSymbol::kPoint) {
    StoreBytes(slice(entities.points, entities.point_ends, first, last));
  } else {
    // The other marks are sized from the extents: drawn when written.
    for (std::size_t position = first; position <= last; ++position) {
      const Position at = batch.At(position);
      const StoredHead head{static_cast<std::uint8_t>(RecordKind::kTrackPoint),
                            0,
                            static_cast<std::uint16_t>(at.x.size()),
                            static_cast<std::uint16_t>(at.y.size()),
                            static_cast<std::uint16_t>(at.z.size()),
                            0,
                            batch.pending[batch.pending_of[position]].layer};
      store_.Append(&head, sizeof head);
      store_.Append(at.x.data(), at.x.size() + at.y.size() + at.z.size());
    }
  }
  // The rules for each point; the vertices of a run go in one copy.
  std::size_t run_from = last + 1;  // first vertex not yet copied
  // Copies the waiting vertices before position `end`, and does nothing if none wait. It must run
  // before a SEQEND or a new head is added, or those vertices would land behind it, in the wrong
  // polyline.
  auto copy_run = [&](std::size_t end) {
    if (run_from < end) {
      const std::string_view bytes = slice(entities.vertices, entities.vertex_ends, run_from, end - 1);
      polyline_out_.Add(bytes);
    }
    run_from = last + 1;
  };
  const PreviousPoint<KeptPosition> before = previous_;
  // The latest point of this part that a line may start from; last + 1 means none yet, and then
  // the point kept in `before` from an earlier part or batch is used.
  std::size_t remembered = last + 1;
  for (std::size_t position = first; position <= last; ++position) {
    const RecordStep step = rules_.Next(RecordKind::kTrackPoint);
    const RunStep run = runs_.Next(RecordKind::kTrackPoint, step);
    if (run.close) {
      copy_run(position);
      WriteSeqend(polyline_out_, tracks_[run_layer_].Name());
    }
    if (run.open) {
      copy_run(position);
      run_layer_ = batch.pending[batch.pending_of[position]].layer;
      const LayerHeads& heads = tracks_[run_layer_];
      WritePolylineHead(polyline_out_, heads.Name(), style_.ThreeD());
      // A run opens at the point that joins back to an earlier one, so the earlier point's vertex
      // comes first, on the new run's layer. For two joined points A and B, B opens the run: head,
      // vertex A, then vertex B from the batch's bytes.
      if (remembered <= last) {
        const Position at = batch.At(remembered);
        WriteVertex(polyline_out_, heads, at.x, at.y, at.z);
      } else {
        const KeptPosition& kept = before.Get();
        WriteVertex(polyline_out_, heads, std::string_view(kept.x), std::string_view(kept.y),
                    kept.z);
      }
    }
    if (run.vertex && run_from > last) run_from = position;
    if (step.remember) remembered = position;
  }
  copy_run(last + 1);
  // Only the last remembered point matters to later records, so previous_ is updated once, without
  // drawing a line. It needs its own copy of the lines, since Store clears the batch afterwards.
  if (remembered <= last) previous_.Apply({false, true}, KeptPosition(batch.At(remembered)), [](auto&) {});
}

void GeoreferencedDrawing::Write(OutputFile& drawing) {
  FileLines out(drawing);
  const DrawingUnit& unit = crs_.Unit();
  GeoreferencedHeader header;
  header.insunits = unit.insunits;
  header.measurement = unit.measurement;
  header.paper = PaperFor(unit.insunits, box_);
  std::vector<std::string> tracks;
  // A GPX's layers are listed whether or not points were stored on them; otherwise TRACK is listed
  // only if a track point was.
  if (style_.gpx != nullptr) {
    tracks = style_.gpx->track_layers;
  } else if (any_track_point_) {
    tracks.emplace_back(kTrackLayer);
  }
  header.layers = DrawingLayers(any_waypoint_, tracks, route_numbers_);
  WriteHeader(out,
              {CoordinateLine(box_.x_low), CoordinateLine(box_.y_low), CoordinateLine(box_.x_high),
               CoordinateLine(box_.y_high)},
              header);
  polylines_.Rewind();
  for (std::string_view bytes; !(bytes = polylines_.ReadSome()).empty();) out.Pass(bytes);
  // A run that lasts to the end of the records was never closed in Store, so its SEQEND is missing
  // from the copied bytes and must come before any other entity.
  if (runs_.Open()) WriteSeqend(out, tracks_[run_layer_].Name());
  WriteEntities(out);
  WriteDrawingEnd(out);
}

// Every record's entities in order, as the plane drawing has them, less the
// track lines (the polylines).
void GeoreferencedDrawing::WriteEntities(FileLines& out) {
  // With a plot scale the sizes depend on the scale and the unit alone; without one they follow
  // the final extents, which is why sized symbols wait until now.
  const SymbolSizes<double> sizes = style_.plot_scale > 0
                                        ? PlotSizesFor(style_.plot_scale, crs_.Unit().metres)
                                        : SizesFor(box_);
  const CoordinateLine mark_size(sizes.mark_size);
  const CoordinateLine label_height(sizes.label_height);
  const CoordinateLine waypoint_radius(sizes.waypoint_radius);
  const LayerHeads waypoint(kWaypointLayer);
  // Set by each route header and used by the waypoints after it, so the records must be read in
  // the order they were stored.
  LayerHeads route("");
  StoredReader stored(store_);
  while (stored.Next()) {
    const std::string_view x = stored.XLine();
    const std::string_view y = stored.YLine();
    const std::string_view z = stored.ZLine();
    // Tested before the switch, as this kind lies outside RecordKind.
    if (stored.head.kind == kStoredBytes) {
      out.Add(stored.Text());
      continue;
    }
    switch (stored.Kind()) {
      case RecordKind::kTrackPoint: {
        const LayerHeads& heads = tracks_[stored.head.layer];
        switch (style_.track_symbol) {
          case TrackSymbol::kPoint: WritePoint(out, heads, x, y, z); break;
          case TrackSymbol::kCircle: WriteCircle(out, heads, x, y, mark_size, z); break;
          case TrackSymbol::kCross:
            WriteCross(out, heads, x, y, CrossEnds{stored, sizes.mark_size * kCrossReach}, z);
            break;
        }
        break;
      }
      case RecordKind::kWaypoint:
        WritePoint(out, waypoint, x, y, z);
        WriteText(out, waypoint, x, y, label_height, stored.Text(), {}, z);
        WriteCircle(out, waypoint, x, y, waypoint_radius, z);
        break;
      case RecordKind::kRouteHeader:
        route = LayerHeads(RouteLayerName(stored.head.route_number));
        // Placed from the drawing's extents and not from a waypoint: with X from 100 to 300 and a
        // share of 0.25 the title would start at 150, on the lower edge.
        WriteText(out, route,
                  CoordinateLine(box_.x_low + (box_.x_high - box_.x_low) * kRouteTitle.along_bottom),
                  CoordinateLine(box_.y_low),
                  CoordinateLine(sizes.label_height * kRouteTitle.label_heights), stored.Text(),
                  kRouteTitlePrefix);
        break;
      case RecordKind::kRouteWaypoint:
        WriteCircle(out, route, x, y, mark_size, z);
        WriteText(out, route, x, y, label_height, stored.Text(), {}, z);
        break;
      // Nothing to draw: these records had their effect in Store, where the rules and the runs
      // were stepped with them.
      case RecordKind::kRunStart:
      case RecordKind::kUnknown: break;
    }
    out.Commit();
  }
}

}  // namespace wegplot
