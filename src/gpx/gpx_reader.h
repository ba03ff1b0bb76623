// Streaming reader of GPX 1.0 and 1.1 files: expat, with its namespace
// processing, over 64 KiB chunks; elements matched by namespace and local
// name (the GPX 1.1 and 1.0 namespaces, or none), whatever their prefix.
// Elements of any other namespace, and GPX elements this program has no
// use for, are passed over with everything inside them. Memory stays flat:
// one point, one route and one track are held at a time, each text at most
// kMaxTextBytes.
//
//   <gpx xmlns="http://www.topografix.com/GPX/1/1">
//     <wpt lat="40.25" lon="-75.5"><name>RIVER</name></wpt>   -> OnWaypoint
//     <rte><name>LAKE</name><rtept lat=.. lon=../></rte>       -> OnRoute, OnRoutePoint
//     <trk><name>Day 1</name><trkseg><trkpt .../></trkseg></trk> -> OnTrack, OnTrackPoint
//   </gpx>
// Malformed XML fails with kGpxMalformed and "FILE:LINE:COLUMN: <expat's
// message>"; a file that cannot be opened or read with kGpxInputFailure.
// So does a file beyond the limits below, which keep the memory of any
// file, however hostile, to a few MiB:
//   <gpx> and 256 <a> on line 1         -> "f.gpx:1:771: elements nested deeper than 256"
//   on line 3, <wpt lat="1" lon="2" x="(1 MiB and a byte)"/>
//                                       -> "f.gpx:3:1: an attribute longer than 1 MiB"
#pragma once

#include <string>
#include <string_view>

#include "gpx/diagnostics.h"

namespace wegplot::gpx {

// Longer texts are cut here (at a character boundary).
inline constexpr std::size_t kMaxTextBytes = 4096;
inline constexpr std::size_t kGpxReadChunk = 64 * 1024;

// Limits of what a file may hold, each refused beyond. Expat keeps every
// open element's name, every namespace in scope and the whole of a tag (or
// comment, or processing instruction) while it reads it: hence the depth,
// the names and the markup are bounded, and the texts for what they are.
inline constexpr std::size_t kMaxGpxDepth = 256;
// An attribute's value, or a text this reader takes, whitespace not
// counted; texts inside elements passed over are never looked at.
inline constexpr std::size_t kMaxGpxTextBytes = 1024 * 1024;
// An element's or an attribute's local name, or a namespace's URI: 256
// open elements with names this long stay within a few MiB.
inline constexpr std::size_t kMaxGpxNameBytes = 2 * 1024;
inline constexpr std::size_t kMaxGpxNamespaces = 256;  // declared at once
// One tag, comment or processing instruction, from its '<' to its '>'.
inline constexpr std::size_t kMaxGpxMarkupBytes = 2 * 1024 * 1024;

// Texts are UTF-8 as the parser gives them; attribute texts are not checked.
struct GpxPoint {
  std::string_view file;
  unsigned long line = 0;  // of the start tag
  bool has_latitude = false;
  bool has_longitude = false;
  std::string latitude, longitude;
  std::string name, description, comment, elevation, time;
};

struct GpxRoute {
  std::string_view file;
  unsigned long line = 0;
  std::string name;
  std::string number;  // the <number> text, unchecked
};

struct GpxTrack {
  std::string_view file;
  unsigned long line = 0;
  std::string name;
};

// What a file holds, in file order. OnRoute comes before the route's first
// point, or at its end when it has none, and carries what the route held up
// to then (in schema order, all of its name and number); OnTrack likewise.
class GpxEvents {
 public:
  virtual void OnWaypoint(const GpxPoint& point) = 0;
  virtual void OnRoute(const GpxRoute& route) = 0;
  virtual void OnRoutePoint(const GpxPoint& point) = 0;
  virtual void OnTrack(const GpxTrack& track) = 0;
  // Each <trkseg> of the track, after OnTrack, before the segment's points.
  virtual void OnTrackSegment() {}
  virtual void OnTrackPoint(const GpxPoint& point) = 0;

 protected:
  ~GpxEvents() = default;
};

// Reads the GPX file `path` to its end. A failure raised by `events` passes
// through unchanged, and so does an interrupt noted meanwhile (Interruption,
// looked for before each chunk). Besides UTF-8, UTF-16, ISO-8859-1 and
// US-ASCII, any one-byte encoding iconv knows (windows-1252, ...) may be
// declared.
void ReadGpxFile(const std::string& path, GpxEvents& events, Diagnostics& diag);

// The same from an open descriptor, which stays open; messages name the
// file `shown_name`. `head` holds bytes already read from fd (a pipe that
// was looked into): they are the file's first bytes, the rest follows from
// fd.
//   ReadGpxDescriptor(0, "standard input", "<?xml", events, diag)
void ReadGpxDescriptor(int fd, std::string_view shown_name, std::string_view head,
                       GpxEvents& events, Diagnostics& diag);

}  // namespace wegplot::gpx
