// Tells a GPX document by its content, whatever the file is called: an XML
// document whose root element is gpx (with or without a prefix). Only the
// prolog is looked at (byte order mark, XML declaration, comments,
// processing instructions, a document type declaration), then the root's
// name; whether the rest is well-formed is the reader's to say.
//
//   "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\">"  -> kGpx
//   "<!-- x --><g:gpx xmlns:g=\"...\">"               -> kGpx
//   "T  N36 12.000 W115 18.000"                        -> kNotGpx
//   "<?xml version=\"1.0\"?><kml>"                     -> kNotGpx
//   "<?xml vers" (and more may follow)                 -> kUndecided
#pragma once

#include <cstddef>
#include <string_view>

namespace wegplot::gpx {

// What a program looks into before it decides; a prolog longer than this
// is taken for no GPX.
inline constexpr std::size_t kGpxDetectionBytes = 64 * 1024;

enum class GpxDetection { kGpx, kNotGpx, kUndecided };

// `head`: the first bytes of the file; `whole`: true when nothing follows
// them (then the answer is never kUndecided). UTF-8 and UTF-16 (with a
// byte order mark, or told by the "<" that opens the document) are read.
GpxDetection DetectGpx(std::string_view head, bool whole);

}  // namespace wegplot::gpx
