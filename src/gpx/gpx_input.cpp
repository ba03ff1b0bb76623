#include "gpx/gpx_input.h"

#include <vector>

#include "gpx/ascii_text.h"
#include "gpx/conversion.h"
#include "gpx/gpx_reader.h"
#include "gpx/section_order.h"
#include "platform/interrupts.h"

namespace wegplot::gpx {

namespace {

// Hands every event on, first looking for an interrupt: a large file
// must not keep a Ctrl-C waiting until it is read.
class Interruptible final : public GpxEvents {
 public:
  explicit Interruptible(GpxEvents& events) : events_(events) {}
  void OnWaypoint(const GpxPoint& point) override {
    PollInterrupt();
    events_.OnWaypoint(point);
  }
  void OnRoute(const GpxRoute& route) override {
    PollInterrupt();
    events_.OnRoute(route);
  }
  void OnRoutePoint(const GpxPoint& point) override {
    PollInterrupt();
    events_.OnRoutePoint(point);
  }
  void OnTrack(const GpxTrack& track) override {
    PollInterrupt();
    events_.OnTrack(track);
  }
  void OnTrackPoint(const GpxPoint& point) override {
    PollInterrupt();
    events_.OnTrackPoint(point);
  }

 private:
  GpxEvents& events_;
};

}  // namespace

int ConvertGpxForDrawing(int gpx_fd, std::string_view shown_name, std::string_view head,
                         const std::string& folder, Diagnostics& diag) {
  const std::string name(shown_name);
  AsciiTransliterator ascii;
  SectionOrder sections(folder, name, diag);
  WegDatConverter converter(ConversionSettings{}, sections, ascii, diag);
  converter.WriteSourceComments(std::vector<std::string>{name});
  Interruptible events(converter);
  ReadGpxDescriptor(gpx_fd, name, head, events, diag);
  const int fd = sections.Finish().DescriptorForReading();
  Warn(diag, ConversionSummary(name, converter.counts()));
  return fd;
}

}  // namespace wegplot::gpx
