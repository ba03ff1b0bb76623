// gpx2weg's reader on arbitrary input, read as a GPX file. Checks what its
// contract promises, whatever the bytes:
//   - it reads to the end, or fails with kGpxMalformed and a message that
//     names the file ("in.gpx:LINE:COLUMN: ..." or "in.gpx: not a GPX
//     file: ...");
//   - a route point follows its route's OnRoute or another route point, a
//     track point its track's OnTrack or another track point;
//   - every line is one that the file has;
//   - every text is UTF-8 of at most kMaxTextBytes (a longer one is cut at
//     a character boundary).
//
//   "<gpx><q:wpt lat=\"1\" lon=\"2\"/></gpx>" -> kGpxMalformed, "in.gpx:1:6: unbound prefix"
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "gpx/diagnostics.h"
#include "gpx/gpx_reader.h"
#include "platform/failure.h"

namespace wegplot::fuzz {
namespace {

constexpr std::string_view kFileName = "in.gpx";

// Well-formed UTF-8 as expat gives it: no overlong form, no surrogate,
// nothing past U+10FFFF.
bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t length;
    std::uint32_t code;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, code = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, code = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, code = lead & 0x07u;
    } else {
      return false;
    }
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3Fu);
    }
    constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

// The events as far as their order matters: a point of a route or track
// comes only after that route's or track's own event, or another point of it.
enum class Kind { kNone, kRoute, kTrack, kWaypoint };

struct Checker : gpx::GpxEvents {
  unsigned long last_line = 0;  // the most lines the file can have
  Kind last = Kind::kNone;

  // `within`: the kind that must come last before it, or kNone.
  void Saw(Kind kind, Kind within, unsigned long line,
           std::initializer_list<const std::string*> texts) {
    FuzzCheck(within == Kind::kNone || last == within, "a point comes within its route or track");
    FuzzCheck(line >= 1 && line <= last_line, "an event's line is one of the file's");
    for (const std::string* text : texts) {
      FuzzCheck(text->size() <= gpx::kMaxTextBytes, "a text holds at most kMaxTextBytes");
      FuzzCheck(IsUtf8(*text), "a text is UTF-8, cut at a character boundary");
    }
    last = kind;
  }
  void SawPoint(Kind kind, Kind within, const gpx::GpxPoint& p) {
    Saw(kind, within, p.line, {&p.name, &p.description, &p.comment, &p.elevation, &p.time});
  }
  void OnWaypoint(const gpx::GpxPoint& p) override { SawPoint(Kind::kWaypoint, Kind::kNone, p); }
  void OnRoutePoint(const gpx::GpxPoint& p) override { SawPoint(Kind::kRoute, Kind::kRoute, p); }
  void OnTrackPoint(const gpx::GpxPoint& p) override { SawPoint(Kind::kTrack, Kind::kTrack, p); }
  void OnRoute(const gpx::GpxRoute& r) override {
    Saw(Kind::kRoute, Kind::kNone, r.line, {&r.name, &r.number});
  }
  void OnTrack(const gpx::GpxTrack& t) override {
    Saw(Kind::kTrack, Kind::kNone, t.line, {&t.name});
  }
};

}  // namespace

void FuzzInput(std::string_view input) {
  InScratchFolder here;
  WriteBytes(std::string(kFileName), input);
  Checker checker;
  // Expat ends a line at LF, CR or CR LF; in any encoding each such end
  // holds one of those bytes.
  checker.last_line = 1;
  for (const char c : input) checker.last_line += c == '\n' || c == '\r';
  gpx::Diagnostics diag;
  int code = 0;
  try {
    gpx::ReadGpxFile(std::string(kFileName), checker, diag);
  } catch (const Failure& failure) {
    code = failure.code();
  }
  FuzzCheck(code == 0 || code == gpx::kGpxMalformed, "read to the end, or refused as malformed");
  FuzzCheck((code == 0) == diag.failure_text.empty(), "a message with a failure only");
  if (code != 0) {
    const std::string_view text = diag.failure_text;
    FuzzCheck(text.starts_with(kFileName) && text.size() > kFileName.size() + 2 &&
                  text[kFileName.size()] == ':',
              "the message names the file");
  }
}

}  // namespace wegplot::fuzz
