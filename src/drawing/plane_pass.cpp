#include "drawing/plane_pass.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "drawing/plane_drawing.h"
#include "drawing/record_rules.h"
#include "platform/buffered_input.h"
#include "platform/failure.h"
#include "platform/interrupt_poll.h"
#include "platform/ordered_pipeline.h"
#include "textio/read_number.h"

namespace wegplot {
namespace {

// A job goes to the workers once it holds this many records or this many
// bytes of their texts, whichever comes first.
constexpr std::size_t kJobRecords = 512;
constexpr std::size_t kJobTextBytes = 32 * 1024;

// One record of the point file as the caller read it. A track point taken
// whole (PointFileReader::TakeTrackPoint) keeps the bytes from its latitude
// text to the end of its longitude text in the job's texts, at text_at, for
// the worker to read; any other record its values, read by the field rules,
// in the job's values, and its name or title at text_at.
//   "T, 47.5 , 8.25 \r\n" -> "47.5 , 8.25": text_length 4, longitude at 7, length 4
struct DrawInput {
  std::uint32_t text_at;
  std::uint32_t text_length;  // a track point's: of its latitude text
  // A track point's longitude text, from text_at.
  std::uint32_t longitude_at;
  std::uint32_t longitude_length;
  // Any other record's values in the job's values.
  std::uint32_t values_at;
  RecordKind kind;
  bool from_texts;
  RecordStep step;
  // A track point's layer in TrackLook::tracks.
  std::uint32_t layer;
  // The record of the job whose point this one is joined to, or -1 for a
  // point before the job.
  std::int32_t join_to;
};

struct ReadValues {
  double latitude;
  double longitude;
  float route_number;
  double elevation;  // metres, filled (a GPX's point in three dimensions)
};

// What a worker made of a record: the failure code or 0; the end of its
// bytes in the job's bytes (a track point's entities, the part before its
// failure included); and its point.
struct DrawOutput {
  std::uint32_t bytes_end = 0;
  int failure = 0;
  // A track point whose line back to the point before is the caller's to
  // draw: the point before lies outside what the worker saw.
  bool line_left = false;
  PointLines point;
};

// A cache line of its own: the caller fills one job while workers work others.
struct alignas(64) DrawJob {
  std::vector<DrawInput> inputs;
  std::vector<ReadValues> values;
  std::string texts;
  std::vector<DrawOutput> outputs;
  // The track points' entities: the first bytes_used bytes.
  std::string bytes;
  std::size_t bytes_used = 0;

  std::string_view Text(std::uint32_t at, std::uint32_t length) const {
    return std::string_view(texts).substr(at, length);
  }
  // Appends text; gives where it stands.
  std::uint32_t Keep(std::string_view text) {
    const auto at = static_cast<std::uint32_t>(texts.size());
    texts.append(text);
    return at;
  }
  bool Empty() const { return inputs.empty(); }
  void Clear() {
    inputs.clear();
    values.clear();
    texts.clear();
  }
};

bool HasPosition(RecordKind kind) {
  return kind == RecordKind::kTrackPoint || kind == RecordKind::kWaypoint ||
         kind == RecordKind::kRouteWaypoint;
}

// The numbers read and the positions projected for every record of the
// job, and the entities of its track points put together, each joined to
// the point before it when that is in the job; a record that fails keeps
// its code.
void DrawJobOnWorker(DrawJob& job, const TrackLook& shared) {
  const TrackLook look = shared;
  job.outputs.resize(job.inputs.size());
  job.bytes_used = 0;
  for (std::size_t i = 0; i < job.inputs.size(); ++i) {
    const DrawInput& input = job.inputs[i];
    DrawOutput& output = job.outputs[i];
    GatheredLines out(job.bytes, job.bytes_used);
    output.failure = 0;
    output.line_left = false;
    try {
      if (HasPosition(input.kind)) {
        double latitude;
        double longitude;
        if (input.from_texts) {
          latitude = ReadNumber(job.Text(input.text_at, input.text_length));
          longitude =
              ReadNumber(job.Text(input.text_at + input.longitude_at, input.longitude_length));
        } else {
          latitude = job.values[input.values_at].latitude;
          longitude = job.values[input.values_at].longitude;
        }
        output.point = ProjectLines(look.projection, latitude, longitude);
        if (look.style.ThreeD()) {
          output.point.z = ElevationLine(job.values[input.values_at].elevation,
                                         look.style.gpx->plane_units_per_metre);
        }
      }
      if (input.kind == RecordKind::kTrackPoint) {
        // The line back is drawn here when the point it goes to is in the job.
        const bool join_here = input.step.join && input.join_to >= 0;
        output.line_left = input.step.join && !join_here;
        DrawTrackPoint(out, look, look.tracks[input.layer], output.point,
                       join_here ? &job.outputs[static_cast<std::size_t>(input.join_to)].point
                                 : nullptr);
      }
    } catch (...) {
      output.failure = CaughtFailureCode();
    }
    out.Finish();
    output.bytes_end = static_cast<std::uint32_t>(job.bytes_used);
  }
}

// Pass 2 in two halves on the caller's thread, as pass 1: the reading of
// the point file, which fills jobs record by record, and the drawing, which
// hands each job's bytes to the file in file order and draws what the
// workers leave (the lines that join jobs, waypoints, routes); workers read
// the numbers, project and draw the track points between.
class DrawingPass {
 public:
  DrawingPass(PointFileReader& points, const Projection& projection, const DrawingStyle& style,
              PlaneDrawing& out, int threads)
      : points_(points),
        out_(out),
        rules_(style.connect_lines),
        runs_(style.gpx),
        look_(projection, style),
        jobs_(threads - 1, [this](DrawJob& job, std::size_t) { DrawJobOnWorker(job, look_); },
              [this](DrawJob& job) { Draw(job); }, [this](DrawJob& job) { run_.Copy(job.texts); }) {}

  // Every record to the end of the point file, the first failure in file
  // order the one that ends it.
  void Run() {
    jobs_.Run([this] { ReadRecord(); }, [this] { return points_.AtEnd(); });
  }

 private:
  DrawJob& Filling() { return jobs_.Filling(); }

  void ReadRecord() {
    DrawJob& job = Filling();
    if (job.inputs.empty()) remembered_ = -1;
    DrawInput input{};
    std::string_view latitude;
    std::string_view longitude;
    if (points_.TakeTrackPoint(latitude, longitude)) {
      // Both texts stand in the reader's bytes, the longitude behind the
      // latitude: the span from one to the other joins the run.
      assert(longitude.data() >= latitude.data() + latitude.size());
      const auto longitude_at = static_cast<std::uint32_t>(longitude.data() - latitude.data());
      input.kind = RecordKind::kTrackPoint;
      input.from_texts = true;
      input.text_at = static_cast<std::uint32_t>(run_.Join(
          job.texts, std::string_view(latitude.data(), longitude_at + longitude.size())));
      input.text_length = static_cast<std::uint32_t>(latitude.size());
      input.longitude_at = longitude_at;
      input.longitude_length = static_cast<std::uint32_t>(longitude.size());
      // The next read refills the buffer under the run.
      if (points_.BufferUsedUp()) CopyRun();
    } else {
      CopyRun();  // the rules read through the buffer
      const PointRecord& read = points_.ReadByRules();
      input.kind = read.kind;
      input.text_at = job.Keep(read.text);
      input.text_length = static_cast<std::uint32_t>(read.text.size());
      input.values_at = static_cast<std::uint32_t>(job.values.size());
      job.values.push_back({read.latitude, read.longitude, read.route_number, runs_.Next(read)});
    }
    input.layer = runs_.Layer();
    input.step = rules_.Next(input.kind);
    input.join_to = remembered_;
    if (input.step.remember) remembered_ = static_cast<std::int32_t>(job.inputs.size());
    job.inputs.push_back(input);
    if (job.inputs.size() >= kJobRecords || job.texts.size() + run_.size() >= kJobTextBytes) {
      jobs_.Submit();
    }
  }

  // The texts of track points taken whole into the filling job's texts.
  void CopyRun() { run_.Copy(Filling().texts); }


  // The job's records in order. The bytes of track points go to the file
  // in runs; whatever the caller draws itself comes between them.
  void Draw(const DrawJob& job) {
    const std::string_view bytes = std::string_view(job.bytes).substr(0, job.bytes_used);
    std::uint32_t passed = 0;  // job bytes handed to the file
    auto pass_to = [&](std::uint32_t end) {
      out_.Pass(bytes.substr(passed, end - passed));
      passed = end;
    };
    for (std::size_t i = 0; i < job.inputs.size(); ++i) {
      const DrawInput& input = job.inputs[i];
      const DrawOutput& output = job.outputs[i];
      // An interrupt stops the drawing before the next record.
      if (PendingInterrupt() != 0) {
        pass_to(i == 0 ? 0 : job.outputs[i - 1].bytes_end);
        RaiseInterruption();
      }
      if (output.failure != 0) {
        pass_to(output.bytes_end);
        Raise(output.failure);
      }
      if (input.kind == RecordKind::kTrackPoint) {
        // Drawn on the worker, but for a line back out of the job.
        if (output.line_left) pass_to(output.bytes_end);
        out_.DrawTrackPoint(input.step, output.point, output.line_left, look_.tracks[input.layer]);
        continue;
      }
      pass_to(output.bytes_end);
      out_.Draw(input.kind, input.step, output.point, job.Text(input.text_at, input.text_length),
                static_cast<std::int16_t>(job.values[input.values_at].route_number));
    }
    pass_to(static_cast<std::uint32_t>(bytes.size()));
    out_.KeepPrevious();
  }

  PointFileReader& points_;
  PlaneDrawing& out_;
  RecordRules rules_;
  GpxRuns runs_;
  // The record of the filling job that is the previous point, or -1.
  std::int32_t remembered_ = -1;
  alignas(64) const TrackLook look_;
  // The texts of track points taken whole not yet in the filling job's
  // texts: they stay in the reader's buffer until it is refilled.
  BufferRun run_;
  // Last: its threads end before the state they work on.
  OrderedPipeline<DrawJob> jobs_;
};

}  // namespace

void WriteDrawing(PointFileReader& points, const Projection& projection,
                  const DrawingStyle& style, BufferedOutput& drawing, int threads) {
  PlaneDrawing out(projection, style, drawing);
  DrawingPass(points, projection, style, out, threads).Run();
  out.End();
}

}  // namespace wegplot
