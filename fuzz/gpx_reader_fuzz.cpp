// gpx2weg's reader on arbitrary input, read as a GPX file both ways: with
// its own following of prefixes (expat without namespace processing, and a
// second reading by expat's namespace processing on any doubt) and with
// expat's namespace processing alone. The two must give the same events,
// in the same order, with the same texts and lines, and the same failure
// (code and message), or none.
//
//   "<gpx><q:wpt lat=\"1\" lon=\"2\"/></gpx>" -> "in.gpx:1:6: unbound prefix" both ways
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "gpx/gpx_reader.h"
#include "platform/failure.h"

namespace wegplot::fuzz {
namespace {

struct Recorder : gpx::GpxEvents {
  std::vector<std::string> events;

  void Point(const char* kind, const gpx::GpxPoint& p) {
    events.push_back(std::string(kind) + "@" + std::to_string(p.line) + " " +
                     (p.has_latitude ? p.latitude : "?") + "," +
                     (p.has_longitude ? p.longitude : "?") + " " + p.name + "|" +
                     p.description + "|" + p.comment + "|" + p.elevation + "|" + p.time);
  }
  void OnWaypoint(const gpx::GpxPoint& p) override { Point("wpt", p); }
  void OnRoutePoint(const gpx::GpxPoint& p) override { Point("rtept", p); }
  void OnTrackPoint(const gpx::GpxPoint& p) override { Point("trkpt", p); }
  void OnRoute(const gpx::GpxRoute& r) override {
    events.push_back("rte@" + std::to_string(r.line) + " " + r.name + " #" + r.number);
  }
  void OnTrack(const gpx::GpxTrack& t) override {
    events.push_back("trk@" + std::to_string(t.line) + " " + t.name);
  }
};

struct Reading {
  std::vector<std::string> events;
  int code = 0;
  std::string failure;

  bool operator==(const Reading&) const = default;
};

Reading Read(gpx::NamespaceWay way) {
  Recorder recorder;
  gpx::Diagnostics diag;
  Reading reading;
  try {
    gpx::ReadGpxFile("in.gpx", recorder, diag, way);
  } catch (const Failure& failure) {
    reading.code = failure.code();
  }
  reading.events = std::move(recorder.events);
  reading.failure = diag.failure_text;
  return reading;
}

}  // namespace

void FuzzInput(std::string_view input) {
  InScratchFolder here;
  WriteBytes("in.gpx", input);
  const Reading own = Read(gpx::NamespaceWay::kOwnPrefixes);
  const Reading expat = Read(gpx::NamespaceWay::kExpat);
  FuzzCheck(own.code == expat.code, "same failure code both ways");
  FuzzCheck(own.failure == expat.failure, "same failure text both ways");
  FuzzCheck(own.events == expat.events, "same events both ways");
}

}  // namespace wegplot::fuzz
