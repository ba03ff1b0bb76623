#include "gpx/gpx_reader.h"

#include <expat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <exception>
#include <string>

#include "gpx/expat_parser.h"
#include "platform/interrupt_poll.h"

namespace wegplot::gpx {

namespace {

// The GPX elements this reader looks at.
enum class Element {
  kGpx, kWpt, kRte, kRtept, kTrk, kTrkseg, kTrkpt,
  kName, kDesc, kCmt, kEle, kTime, kNumber, kOther
};

// Where the reader stands; one entry per open element that it follows.
enum class Context { kDocument, kGpx, kWaypoint, kRoute, kRoutePoint, kTrack, kSegment,
                     kTrackPoint, kText };

// document > gpx > trk > trkseg > trkpt > text is the deepest path followed.
constexpr std::size_t kMaxFollowedDepth = 6;

// True when the text at `s` is `literal`. Stops at the first difference,
// so it never reads past the end of `s`.
template <std::size_t N>
bool Is(const char* s, const char (&literal)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    if (s[i] != literal[i]) return false;
  }
  return true;
}

// The element of a local name: "trkpt" -> kTrkpt, "x" -> kOther.
Element ClassifyLocal(const char* local) {
  switch (local[0]) {
    case 't':
      if (Is(local, "trkpt")) return Element::kTrkpt;
      if (Is(local, "time")) return Element::kTime;
      if (Is(local, "trkseg")) return Element::kTrkseg;
      if (Is(local, "trk")) return Element::kTrk;
      break;
    case 'n':
      if (Is(local, "name")) return Element::kName;
      if (Is(local, "number")) return Element::kNumber;
      break;
    case 'r':
      if (Is(local, "rtept")) return Element::kRtept;
      if (Is(local, "rte")) return Element::kRte;
      break;
    case 'e': return Is(local, "ele") ? Element::kEle : Element::kOther;
    case 'w': return Is(local, "wpt") ? Element::kWpt : Element::kOther;
    case 'd': return Is(local, "desc") ? Element::kDesc : Element::kOther;
    case 'c': return Is(local, "cmt") ? Element::kCmt : Element::kOther;
    case 'g': return Is(local, "gpx") ? Element::kGpx : Element::kOther;
  }
  return Element::kOther;
}

// The element of an expanded name: "URI local" or, without a namespace,
// "local", by the one namespace rule of expat_parser.h. Every element
// passes here.
Element Classify(const char* name) {
  const char* local = GpxLocalName(name);
  return local != nullptr ? ClassifyLocal(local) : Element::kOther;
}

// Appends character data to a text, cut at kMaxTextBytes on a character
// boundary; once cut, the text takes nothing more.
void AppendCapped(std::string& text, bool& full, std::string_view data) {
  if (full) return;
  if (text.size() + data.size() <= kMaxTextBytes) {
    text.append(data);
    return;
  }
  std::size_t take = kMaxTextBytes - text.size();
  // Back over continuation bytes (10xxxxxx) to the start of the character
  // that would be cut.
  while (take > 0 && (static_cast<unsigned char>(data[take]) & 0xC0) == 0x80) --take;
  text.append(data.substr(0, take));
  full = true;
}

// "1 MiB", "8 KiB": a limit as the messages give it.
std::string SizeText(std::size_t bytes) {
  constexpr std::size_t kKiB = 1024;
  if (bytes % (kKiB * kKiB) == 0) return std::to_string(bytes / (kKiB * kKiB)) + " MiB";
  return std::to_string(bytes / kKiB) + " KiB";
}

// Bytes of a text that count against kMaxGpxTextBytes: all but XML's
// whitespace.
std::size_t CountedBytes(const char* data, std::size_t length) {
  std::size_t counted = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = data[i];
    counted += c != ' ' && c != '\t' && c != '\n' && c != '\r';
  }
  return counted;
}

class GpxParser {
 public:
  GpxParser(std::string_view file, GpxEvents& events)
      : file_(file), events_(events),
        parser_(CreateGpxExpatParser()) {
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &GpxParser::Start, &GpxParser::End);
    XML_SetNamespaceDeclHandler(parser_, &GpxParser::StartNamespace, &GpxParser::EndNamespace);
    XML_SetStartDoctypeDeclHandler(parser_, &GpxParser::StartDoctype);
    XML_SetCommentHandler(parser_, &GpxParser::Markup);
    XML_SetProcessingInstructionHandler(parser_, &GpxParser::Instruction);
    point_.file = route_.file = track_.file = file_;
  }
  ~GpxParser() { XML_ParserFree(parser_); }
  GpxParser(const GpxParser&) = delete;
  GpxParser& operator=(const GpxParser&) = delete;

  // Reads the file to its end. `head`: bytes already read from fd, parsed
  // before it is read on.
  void Parse(int fd, std::string_view head, Diagnostics& diag);

 private:
  static void XMLCALL Start(void* self, const XML_Char* name, const XML_Char** attributes) {
    auto& parser = *static_cast<GpxParser*>(self);
    const char* separator = std::strchr(name, kNamespaceSeparator);
    const char* local = separator != nullptr ? separator + 1 : name;
    const Element element = Classify(name);
    parser.Guarded([&](GpxParser& p) {
      p.CheckStart(local, attributes);
      p.OnStart(element, local, attributes);
    });
  }
  static void XMLCALL End(void* self, const XML_Char*) {
    static_cast<GpxParser*>(self)->Guarded([](GpxParser& p) {
      --p.open_elements_;
      p.OnEnd();
    });
  }
  static void XMLCALL StartNamespace(void* self, const XML_Char*, const XML_Char* uri) {
    static_cast<GpxParser*>(self)->Guarded([uri](GpxParser& p) {
      if (++p.namespaces_ > kMaxGpxNamespaces) {
        p.Refuse("more than " + std::to_string(kMaxGpxNamespaces) + " namespaces declared at once");
      }
      if (uri != nullptr && std::strlen(uri) > kMaxGpxNameBytes) {
        p.Refuse("a namespace longer than " + SizeText(kMaxGpxNameBytes));
      }
    });
  }
  // A comment or processing instruction, passed over but for its size.
  static void XMLCALL Markup(void* self, const XML_Char*) {
    static_cast<GpxParser*>(self)->Guarded([](GpxParser& p) { p.CheckMarkupSize(); });
  }
  static void XMLCALL Instruction(void* self, const XML_Char*, const XML_Char*) {
    Markup(self, nullptr);
  }
  static void XMLCALL EndNamespace(void* self, const XML_Char*) {
    static_cast<GpxParser*>(self)->Guarded([](GpxParser& p) { --p.namespaces_; });
  }
  // Declarations of its own would stay in memory to the end, however many.
  static void XMLCALL StartDoctype(void* self, const XML_Char*, const XML_Char*,
                                   const XML_Char*, int has_internal_subset) {
    if (!has_internal_subset) return;
    static_cast<GpxParser*>(self)->Guarded(
        [](GpxParser& p) { p.Refuse("a DOCTYPE with declarations of its own is not read"); });
  }
  static void XMLCALL Text(void* self, const XML_Char* data, int length) {
    auto& parser = *static_cast<GpxParser*>(self);
    if (parser.skip_depth_ != 0 || parser.Top() != Context::kText) return;
    parser.Guarded([&](GpxParser& p) {
      const auto size = static_cast<std::size_t>(length);
      p.text_bytes_ += CountedBytes(data, size);
      if (p.text_bytes_ > kMaxGpxTextBytes) {
        p.Refuse(PositionText(p.text_start_), "a text longer than " + SizeText(kMaxGpxTextBytes));
      }
      AppendCapped(*p.text_, p.text_full_, std::string_view(data, size));
    });
  }

  // A failure raised by the events must not unwind through the C parser:
  // it is kept, the parser stopped, and the failure raised again unchanged
  // once XML_ParseBuffer has returned.
  template <typename Body>
  void Guarded(Body body) {
    if (stopped_) return;
    try {
      body(*this);
    } catch (...) {
      failure_ = std::current_exception();
      Stop();
    }
  }
  // Handlers may still be called after this, until XML_ParseBuffer returns.
  void Stop() {
    stopped_ = true;
    XML_StopParser(parser_, XML_FALSE);
  }

  // A place in the file, kept as numbers until a message tells it.
  struct Place {
    XML_Size line = 0, column = 0;
  };
  Place Here() const {
    return {XML_GetCurrentLineNumber(parser_), XML_GetCurrentColumnNumber(parser_)};
  }
  // As messages give it, "3:7": expat counts columns from 0, messages from 1.
  static std::string PositionText(const Place& place) {
    return std::to_string(place.line) + ":" + std::to_string(place.column + 1);
  }
  std::string Position() const { return PositionText(Here()); }
  // Fails with "FILE:LINE:COLUMN: text", at the parser's position or at
  // `position`.
  [[noreturn]] void Refuse(const std::string& position, const std::string& text) const {
    Fail(*diag_, kGpxMalformed, std::string(file_) + ":" + position + ": " + text);
  }
  [[noreturn]] void Refuse(const std::string& text) const { Refuse(Position(), text); }
  // The limits of one start tag: the depth it opens, its name and its
  // attributes (attribute names without a prefix have no namespace part).
  // The item being parsed, whole: a tag, comment or instruction whose end
  // came in the chunk that took it past the limit is refused all the same.
  void CheckMarkupSize() const {
    if (static_cast<std::size_t>(XML_GetCurrentByteCount(parser_)) > kMaxGpxMarkupBytes) {
      RefuseLongMarkup(Position());
    }
  }
  [[noreturn]] void RefuseLongMarkup(const std::string& position) const {
    Refuse(position, "a tag, comment or processing instruction longer than " +
                         SizeText(kMaxGpxMarkupBytes));
  }
  void CheckStart(const char* local, const XML_Char** attributes) {
    CheckMarkupSize();
    if (++open_elements_ > kMaxGpxDepth) {
      Refuse("elements nested deeper than " + std::to_string(kMaxGpxDepth));
    }
    if (std::strlen(local) > kMaxGpxNameBytes) {
      Refuse("an element name longer than " + SizeText(kMaxGpxNameBytes));
    }
    for (const XML_Char** a = attributes; a[0] != nullptr; a += 2) {
      const char* separator = std::strrchr(a[0], kNamespaceSeparator);
      if (std::strlen(separator != nullptr ? separator + 1 : a[0]) > kMaxGpxNameBytes) {
        Refuse("an attribute name longer than " + SizeText(kMaxGpxNameBytes));
      }
      if (std::strlen(a[1]) > kMaxGpxTextBytes) {
        Refuse("an attribute longer than " + SizeText(kMaxGpxTextBytes));
      }
    }
  }

  Context Top() const { return stack_[depth_]; }
  void Push(Context context) { stack_[++depth_] = context; }
  void Skip() { skip_depth_ = 1; }
  // Character data is asked for only inside a text: the blanks between
  // elements then cost no call.
  void StartText(std::string& target) {
    target.clear();
    text_ = &target;
    text_full_ = false;
    text_bytes_ = 0;
    text_start_ = Here();
    Push(Context::kText);
    XML_SetCharacterDataHandler(parser_, &GpxParser::Text);
  }
  void StartPoint(Context context, const XML_Char** attributes);
  void AnnounceRoute();
  void AnnounceTrack();
  // `local`: the element's local name.
  void OnStart(Element element, const char* local, const XML_Char** attributes);
  void OnEnd();

  std::string_view file_;
  GpxEvents& events_;
  XML_Parser parser_;
  Diagnostics* diag_ = nullptr;  // set by Parse
  std::size_t open_elements_ = 0;
  std::size_t namespaces_ = 0;
  std::size_t text_bytes_ = 0;  // of the text being taken, as counted
  Place text_start_;            // its element's place
  std::array<Context, kMaxFollowedDepth + 1> stack_{Context::kDocument};
  std::size_t depth_ = 0;
  // Depth inside an element passed over; 0 when following.
  unsigned long skip_depth_ = 0;
  std::string* text_ = nullptr;
  bool text_full_ = false;
  GpxPoint point_;
  GpxRoute route_;
  GpxTrack track_;
  bool route_announced_ = false;
  bool track_announced_ = false;
  bool stopped_ = false;
  std::exception_ptr failure_;
  std::string root_problem_;
};

void GpxParser::StartPoint(Context context, const XML_Char** attributes) {
  point_.line = static_cast<unsigned long>(XML_GetCurrentLineNumber(parser_));
  point_.has_latitude = point_.has_longitude = false;
  point_.latitude.clear();
  point_.longitude.clear();
  for (std::string* text : {&point_.name, &point_.description, &point_.comment,
                            &point_.elevation, &point_.time}) {
    text->clear();
  }
  // Attributes without a prefix have no namespace: "lat", not "URI lat".
  for (const XML_Char** a = attributes; a[0] != nullptr; a += 2) {
    const char* attribute = a[0];
    if (attribute[0] != 'l' || attribute[1] == '\0' || attribute[2] == '\0' ||
        attribute[3] != '\0') {
      continue;
    }
    if (attribute[1] == 'a' && attribute[2] == 't') {
      point_.has_latitude = true;
      point_.latitude.assign(a[1]);
    } else if (attribute[1] == 'o' && attribute[2] == 'n') {
      point_.has_longitude = true;
      point_.longitude.assign(a[1]);
    }
  }
  Push(context);
}

void GpxParser::AnnounceRoute() {
  if (!route_announced_) events_.OnRoute(route_);
  route_announced_ = true;
}

void GpxParser::AnnounceTrack() {
  if (!track_announced_) events_.OnTrack(track_);
  track_announced_ = true;
}

void GpxParser::OnStart(Element element, const char* local, const XML_Char** attributes) {
  if (skip_depth_ > 0) {
    ++skip_depth_;
    return;
  }
  switch (Top()) {
    case Context::kDocument:
      if (element == Element::kGpx) {
        Push(Context::kGpx);
      } else {
        root_problem_ = local;
        Stop();
      }
      return;
    case Context::kGpx:
      if (element == Element::kWpt) {
        StartPoint(Context::kWaypoint, attributes);
      } else if (element == Element::kRte) {
        route_.line = static_cast<unsigned long>(XML_GetCurrentLineNumber(parser_));
        route_.name.clear();
        route_.number.clear();
        route_announced_ = false;
        Push(Context::kRoute);
      } else if (element == Element::kTrk) {
        track_.line = static_cast<unsigned long>(XML_GetCurrentLineNumber(parser_));
        track_.name.clear();
        track_announced_ = false;
        Push(Context::kTrack);
      } else {
        Skip();
      }
      return;
    case Context::kWaypoint:
    case Context::kRoutePoint:
    case Context::kTrackPoint:
      switch (element) {
        case Element::kName: return StartText(point_.name);
        case Element::kDesc: return StartText(point_.description);
        case Element::kCmt: return StartText(point_.comment);
        case Element::kEle: return StartText(point_.elevation);
        case Element::kTime: return StartText(point_.time);
        default: return Skip();
      }
    case Context::kRoute:
      if (element == Element::kName) return StartText(route_.name);
      if (element == Element::kNumber) return StartText(route_.number);
      if (element != Element::kRtept) return Skip();
      AnnounceRoute();
      return StartPoint(Context::kRoutePoint, attributes);
    case Context::kTrack:
      if (element == Element::kName) return StartText(track_.name);
      if (element != Element::kTrkseg) return Skip();
      AnnounceTrack();
      events_.OnTrackSegment();
      return Push(Context::kSegment);
    case Context::kSegment:
      if (element != Element::kTrkpt) return Skip();
      return StartPoint(Context::kTrackPoint, attributes);
    case Context::kText:
      return Skip();  // markup inside a text: its own text is not taken
  }
}

void GpxParser::OnEnd() {
  if (skip_depth_ > 0) {
    --skip_depth_;
    return;
  }
  const Context closed = Top();
  --depth_;
  switch (closed) {
    case Context::kText:
      XML_SetCharacterDataHandler(parser_, nullptr);
      return;
    case Context::kWaypoint:
      return events_.OnWaypoint(point_);
    case Context::kRoutePoint:
      return events_.OnRoutePoint(point_);
    case Context::kTrackPoint:
      return events_.OnTrackPoint(point_);
    case Context::kRoute: return AnnounceRoute();
    case Context::kTrack: return AnnounceTrack();
    default: return;
  }
}

void GpxParser::Parse(int fd, std::string_view head, Diagnostics& diag) {
  diag_ = &diag;
  bool head_given = head.empty();
  XML_Index fed = 0;  // bytes given to the parser
  for (;;) {
    // Once a chunk: a large file must not keep a Ctrl-C waiting (a no-op
    // while no handler notes one).
    PollInterrupt();
    void* buffer = XML_GetBuffer(parser_, static_cast<int>(kGpxReadChunk));
    if (buffer == nullptr) throw std::bad_alloc();
    ssize_t got;
    if (!head_given) {
      // Bytes read from the file before the parser came: at most a chunk.
      got = static_cast<ssize_t>(std::min(head.size(), kGpxReadChunk));
      std::memcpy(buffer, head.data(), static_cast<std::size_t>(got));
      head.remove_prefix(static_cast<std::size_t>(got));
      head_given = head.empty();
    } else {
      // A read from a pipe that a signal cuts short looks for it too.
      while ((got = ::read(fd, buffer, kGpxReadChunk)) < 0 && errno == EINTR) PollInterrupt();
    }
    if (got < 0) FailWithSystemError(diag, kGpxInputFailure, file_, errno);
    fed += got;
    const bool last = got == 0;
    const XML_Status status = XML_ParseBuffer(parser_, static_cast<int>(got), last);
    if (failure_) std::rethrow_exception(failure_);
    if (!root_problem_.empty()) {
      Fail(diag, kGpxMalformed,
           std::string(file_) + ": not a GPX file: its root element is <" + root_problem_ + ">");
    }
    if (status != XML_STATUS_OK) {
      // Expat counts columns from 0; messages count them from 1.
      Fail(diag, kGpxMalformed,
           std::string(file_) + ":" + std::to_string(XML_GetCurrentLineNumber(parser_)) + ":" +
               std::to_string(XML_GetCurrentColumnNumber(parser_) + 1) + ": " +
               XML_ErrorString(XML_GetErrorCode(parser_)));
    }
    if (last) return;
    // What the parser holds unparsed is the start of one markup item, which
    // it keeps whole until its end comes: the position is that start.
    const XML_Index parsed = XML_GetCurrentByteIndex(parser_);
    if (parsed >= 0 && static_cast<std::size_t>(fed - parsed) > kMaxGpxMarkupBytes) {
      RefuseLongMarkup(Position());
    }
  }
}

}  // namespace

void ReadGpxFile(const std::string& path, GpxEvents& events, Diagnostics& diag) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) FailWithSystemError(diag, kGpxInputFailure, path, errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  ReadGpxDescriptor(fd, path, {}, events, diag);
}

void ReadGpxDescriptor(int fd, std::string_view shown_name, std::string_view head,
                       GpxEvents& events, Diagnostics& diag) {
  GpxParser(shown_name, events).Parse(fd, head, diag);
}

}  // namespace wegplot::gpx
