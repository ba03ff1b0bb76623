#include "gpx/expat_parser.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace wegplot::gpx {

namespace {

// A one-byte encoding that expat does not know itself, described to it
// byte by byte through iconv; other encodings are refused.
int XMLCALL UnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
  iconv_t to_unicode = ::iconv_open("UTF-32LE", name);
  if (to_unicode == reinterpret_cast<iconv_t>(-1)) return XML_STATUS_ERROR;
  bool one_byte = true;
  for (int byte = 0; byte < 256 && one_byte; ++byte) {
    char in = static_cast<char>(byte);
    unsigned char out[8];
    char* in_ptr = &in;
    char* out_ptr = reinterpret_cast<char*>(out);
    std::size_t in_left = 1, out_left = sizeof out;
    ::iconv(to_unicode, nullptr, nullptr, nullptr, nullptr);
    const std::size_t result = ::iconv(to_unicode, &in_ptr, &in_left, &out_ptr, &out_left);
    if (result == static_cast<std::size_t>(-1) && errno == EINVAL) {
      one_byte = false;  // the byte begins a longer sequence
    } else if (result == static_cast<std::size_t>(-1) || sizeof out - out_left != 4) {
      info->map[byte] = -1;
    } else {
      info->map[byte] = static_cast<int>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
    }
  }
  ::iconv_close(to_unicode);
  info->data = nullptr;
  info->convert = nullptr;
  info->release = nullptr;
  return one_byte ? XML_STATUS_OK : XML_STATUS_ERROR;
}

}  // namespace

XML_Parser CreateGpxExpatParser() {
  XML_Parser parser = XML_ParserCreateNS(nullptr, kNamespaceSeparator);
  if (parser == nullptr) throw std::bad_alloc();
  XML_SetUnknownEncodingHandler(parser, &UnknownEncoding, nullptr);
  return parser;
}

const char* GpxLocalName(const char* name) {
  // A name in another namespace holds the separator; the GPX namespaces
  // begin with 'h', which no local name this program looks for does.
  if (name[0] != 'h') return std::strchr(name, kNamespaceSeparator) == nullptr ? name : nullptr;
  if (std::strncmp(name, kGpxNamespaceStem.data(), kGpxNamespaceStem.size()) != 0) {
    return std::strchr(name, kNamespaceSeparator) == nullptr ? name : nullptr;
  }
  const char* version = name + kGpxNamespaceStem.size();
  if ((version[0] != '1' && version[0] != '0') || version[1] != kNamespaceSeparator) {
    return nullptr;
  }
  return version + 2;
}

bool IsGpxRootName(const char* expanded_name) {
  const char* local = GpxLocalName(expanded_name);
  return local != nullptr && std::strcmp(local, "gpx") == 0;
}

}  // namespace wegplot::gpx
