// The one way this program makes an expat parser for GPX, shared by the
// reader and the format detection so that both read a document alike:
// namespace processing with a blank between URI and local name, and any
// one-byte encoding iconv knows besides expat's own.
//
//   XML_Parser p = CreateGpxExpatParser();   // "<g:gpx xmlns:g=\"U\">" -> start "U gpx"
//   IsGpxRootName("http://www.topografix.com/GPX/1/1 gpx") -> true
//   IsGpxRootName("gpx") -> true       IsGpxRootName("urn:other gpx") -> false
#pragma once

#include <expat.h>

#include <string_view>

namespace wegplot::gpx {

inline constexpr char kNamespaceSeparator = ' ';
// Both GPX namespaces, 1.0 and 1.1, begin with this.
inline constexpr std::string_view kGpxNamespaceStem = "http://www.topografix.com/GPX/1/";

// Never null: an allocation failure raises std::bad_alloc. The caller frees
// it (XML_ParserFree).
XML_Parser CreateGpxExpatParser();

// The local name of an expanded name in a GPX namespace, or of one without
// a namespace; nullptr for any other namespace.
//   "http://www.topografix.com/GPX/1/0 trkpt" -> "trkpt"   "ele" -> "ele"
//   "urn:other gpx" -> nullptr   "http://www.topografix.com/GPX/1/2 gpx" -> nullptr
const char* GpxLocalName(const char* expanded_name);

// The root element that makes a document GPX: gpx in a GPX namespace or in
// none. The reader refuses every other root; the detection agrees.
bool IsGpxRootName(const char* expanded_name);

}  // namespace wegplot::gpx
