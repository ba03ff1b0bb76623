#include "gpx/gpx_pipeline.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "platform/failure.h"
#include "platform/interrupt_poll.h"
#include "support/failure_code.h"
#include "support/scratch_dir.h"

namespace wegplot::gpx {
namespace {

using testing::CodeOf;
using testing::ScratchDir;
using testing::WriteFile;

// Every event as one text, and the thread that took it in.
struct Recorder : GpxEvents {
  std::vector<std::string> events;
  std::size_t fail_at = static_cast<std::size_t>(-1);  // raise Failure{61} at this event
  std::thread::id thread;

  void Point(const char* kind, const GpxPoint& p) {
    Add(std::string(kind) + "@" + std::string(p.file) + ":" + std::to_string(p.line) + " " +
        (p.has_latitude ? p.latitude : "?") + "," + (p.has_longitude ? p.longitude : "?") + " " +
        p.name + "|" + p.description + "|" + p.comment + "|" + p.elevation + "|" + p.time);
  }
  void Add(std::string event) {
    thread = std::this_thread::get_id();
    if (events.size() == fail_at) Raise(kDiskFull);
    events.push_back(std::move(event));
  }
  void OnWaypoint(const GpxPoint& p) override { Point("wpt", p); }
  void OnRoutePoint(const GpxPoint& p) override { Point("rtept", p); }
  void OnTrackPoint(const GpxPoint& p) override { Point("trkpt", p); }
  void OnRoute(const GpxRoute& r) override {
    Add("rte@" + std::to_string(r.line) + " " + r.name + " #" + r.number);
  }
  void OnTrack(const GpxTrack& t) override { Add("trk@" + std::to_string(t.line) + " " + t.name); }
};

// A GPX of every kind, long enough to fill many batches: a waypoint, a
// route of three points, then `points` track points in segments, some with
// texts, one without lat, one with a lat longer than a whole batch's texts.
std::string Document(int points, const std::string& tail = "</trkseg></trk></gpx>\n") {
  std::string d = "<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
  d += "<wpt lat=\"47.5\" lon=\"8.25\"><name>HOME</name><desc>d</desc><cmt>c</cmt></wpt>\n";
  d += "<rte><name>R, one</name><number>7</number>\n";
  for (int i = 0; i < 3; ++i) d += "<rtept lat=\"47." + std::to_string(i) + "\" lon=\"8\"/>\n";
  d += "</rte>\n<trk><name>Day</name><trkseg>\n";
  for (int i = 0; i < points; ++i) {
    if (i % 1000 == 999) d += "</trkseg><trkseg>\n";
    if (i == 1500) {
      d += "<trkpt lon=\"8.1\"/>\n";
    } else if (i == 2500) {
      d += "<trkpt lat=\"" + std::string(kBatchBytes + 10, '4') + "\" lon=\"8\"/>\n";
    } else {
      d += "<trkpt lat=\"46." + std::to_string(i) + "\" lon=\"7." + std::to_string(i) + "\">";
      if (i % 3 == 0) d += "<ele>" + std::to_string(i % 500) + "</ele><time>t" +
                           std::to_string(i) + "</time>";
      d += "</trkpt>\n";
    }
  }
  return d + tail;
}

struct Outcome {
  std::vector<std::string> events;
  int code = 0;
  std::string failure_text;
  std::thread::id thread;
};

Outcome ReadThrough(const std::string& document, int threads,
                    std::size_t fail_at = static_cast<std::size_t>(-1)) {
  ScratchDir dir;
  WriteFile("in.gpx", document);
  Recorder recorder;
  recorder.fail_at = fail_at;
  Diagnostics diag;
  Outcome outcome;
  outcome.code = CodeOf([&] {
    ReadGpxPipelined([](GpxEvents& sink, Diagnostics& d) { ReadGpxFile("in.gpx", sink, d); },
                     recorder, diag, threads);
  });
  outcome.events = std::move(recorder.events);
  outcome.failure_text = diag.failure_text;
  outcome.thread = recorder.thread;
  return outcome;
}

// The events and every failure as the reader gives them straight, each
// case against one thread.
TEST(GpxPipeline, TakesInWhatOneThreadWouldSeeAndFailsAsItWould) {
  constexpr int kPoints = 3 * static_cast<int>(kBatchEvents) + 17;
  struct Case {
    const char* what;
    std::string document;
    std::size_t fail_at;
    int code;
  };
  const Case cases[] = {
      {"whole file", Document(kPoints), static_cast<std::size_t>(-1), 0},
      {"malformed near the end", Document(kPoints, "</trkseg></gpx>\n"),
       static_cast<std::size_t>(-1), kGpxMalformed},
      {"taking in fails early, malformed later", Document(kPoints, "</trkseg></gpx>\n"), 10,
       kDiskFull},
      {"taking in fails in a later batch", Document(kPoints), kBatchEvents * 2 + 5, kDiskFull},
      {"taking in fails at the last event", Document(kPoints), kPoints + 5, kDiskFull},
  };
  for (const Case& c : cases) {
    const Outcome one = ReadThrough(c.document, 1, c.fail_at);
    const Outcome two = ReadThrough(c.document, 2, c.fail_at);
    EXPECT_EQ(one.code, c.code) << c.what;
    EXPECT_EQ(two.code, c.code) << c.what;
    EXPECT_EQ(two.failure_text, one.failure_text) << c.what;
    EXPECT_EQ(two.events, one.events) << c.what;
    EXPECT_EQ(one.thread, std::this_thread::get_id()) << c.what;
    EXPECT_NE(two.thread, std::this_thread::get_id()) << c.what;
  }
  const Outcome whole = ReadThrough(Document(kPoints), 2);
  ASSERT_EQ(whole.events.size(), static_cast<std::size_t>(kPoints) + 6);
  // The fixture holds what it should: texts, a point without lat, a lat
  // longer than a batch.
  EXPECT_EQ(whole.events[0], "wpt@in.gpx:2 47.5,8.25 HOME|d|c||");
  EXPECT_EQ(whole.events[1], "rte@3 R, one #7");
  EXPECT_NE(whole.events[6 + 1500].find(" ?,8.1 ||||"), std::string::npos);
  EXPECT_GT(whole.events[6 + 2500].size(), kBatchBytes);
  EXPECT_NE(ReadThrough(Document(kPoints, "</trkseg></gpx>\n"), 2).failure_text, "");
}

// A noted interrupt ends the reading at its next chunk and passes through
// the taking in, which stops.
TEST(GpxPipeline, AnInterruptPassesThrough) {
  const std::string document = Document(2000);
  detail::pending_signal = SIGINT;
  int caught = 0;
  try {
    ReadThrough(document, 2);
  } catch (const Interruption& interruption) {
    caught = interruption.signal_number();
  }
  detail::pending_signal = 0;
  EXPECT_EQ(caught, SIGINT);
}

}  // namespace
}  // namespace wegplot::gpx
