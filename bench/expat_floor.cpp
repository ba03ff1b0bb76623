// The least that reading a file with expat costs, for bench/gpx2weg_bench.sh:
// expat with its namespace processing (as gpx2weg reads), empty element
// handlers, and the same 64 KiB reads straight into expat's buffer.
// Whatever gpx2weg takes beyond this run's time is its own work.
//
//   expat_floor in.gpx   -> exit 0; 1 on a read error or malformed XML
#include <expat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "gpx/gpx_reader.h"

namespace {

void XMLCALL Start(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL End(void*, const XML_Char*) {}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: expat_floor FILE\n");
    return 2;
  }
  const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  constexpr XML_Char kSeparator = ' ';  // the reader's
  XML_Parser parser = XML_ParserCreateNS(nullptr, kSeparator);
  XML_SetElementHandler(parser, Start, End);
  constexpr int kChunk = static_cast<int>(wegplot::gpx::kGpxReadChunk);
  int status = 0;
  for (;;) {
    void* buffer = XML_GetBuffer(parser, kChunk);
    const ssize_t got = buffer != nullptr ? ::read(fd, buffer, kChunk) : -1;
    if (got < 0 || XML_ParseBuffer(parser, static_cast<int>(got), got == 0) != XML_STATUS_OK) {
      status = 1;
      break;
    }
    if (got == 0) break;
  }
  XML_ParserFree(parser);
  ::close(fd);
  return status;
}
