// gpx2weg on arbitrary bytes as its one GPX file, then wegplot's pass 1 on
// what it wrote.
//
//   <gpx xmlns="http://www.topografix.com/GPX/1/1"><wpt lat="1" lon="2"/></gpx>
//       -> status 0, WEG.DAT with one waypoint; pass 1 counts 1 waypoint
//   <gpx><wpt></gpx>  -> status 1, "gpx2weg: in.gpx:1:11: mismatched tag"
//
// Checks, in a scratch folder, with standard output and standard error in
// memory:
//   - nothing is printed on standard output, and the status is 0 or 1;
//   - status 1 (the bytes are refused): standard error ends with a message
//     that names the file, and the folder holds nothing but the GPX file;
//   - status 0: the folder holds the GPX file and WEG.DAT only; WEG.DAT is
//     lines of printable ASCII, each ended by CR LF; standard error ends
//     with the summary; and pass 1 reads WEG.DAT without a failure,
//     counting the waypoints, track points and route points of the summary
//     and writing one Title record per route.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "gpx/gpx2weg_run.h"
#include "input/pass1.h"
#include "input/point_file.h"
#include "platform/failure.h"
#include "platform/input_file.h"
#include "platform/output_file.h"

namespace wegplot::fuzz {
namespace {

constexpr const char* kGpxName = "in.gpx";
constexpr std::string_view kMessagePrefix = "gpx2weg: ";
constexpr std::string_view kRefusalPrefix = "gpx2weg: in.gpx";
constexpr std::string_view kSummaryPrefix = "gpx2weg: WEG.DAT: ";
constexpr std::string_view kTitleRecord = "Title,";

// A file in memory, for what gpx2weg prints.
class MemoryFile {
 public:
  MemoryFile() : fd_(::memfd_create("gpx2weg-fuzz", MFD_CLOEXEC)) {
    FuzzCheck(fd_ >= 0, "memfd_create");
  }
  ~MemoryFile() { ::close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  int fd() const { return fd_; }
  std::string Bytes() const {
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    for (off_t at = 0; (n = ::pread(fd_, buffer, sizeof buffer, at)) > 0; at += n) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }

 private:
  int fd_;
};

// The last line of a text of lines that each end in "\n"; "" when the text
// does not end so.
std::string_view LastLine(std::string_view text) {
  if (!text.ends_with('\n')) return {};
  text.remove_suffix(1);
  const std::size_t start = text.rfind('\n');
  return start == std::string_view::npos ? text : text.substr(start + 1);
}

// The names in the current folder, sorted.
std::vector<std::string> FolderNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The whole numbers of a text in order: "5 waypoints, 10 track points" -> 5, 10.
std::vector<long long> NumbersIn(std::string_view text) {
  std::vector<long long> numbers;
  const std::string copy(text);
  for (const char* at = copy.c_str(); *at != '\0';) {
    if (*at >= '0' && *at <= '9') {
      char* end = nullptr;
      numbers.push_back(std::strtoll(at, &end, 10));
      at = end;
    } else {
      ++at;
    }
  }
  return numbers;
}

// CR LF lines of bytes 32..126: what gpx2weg promises to write.
bool IsPrintableCrLfLines(std::string_view bytes) {
  if (!bytes.empty() && !bytes.ends_with("\r\n")) return false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      ++i;
    } else if (c < 32 || c > 126) {
      return false;
    }
  }
  return true;
}

std::size_t TitleRecords(std::string_view point_file) {
  std::size_t titles = 0;
  for (std::size_t at = 0; at < point_file.size();) {
    if (point_file.substr(at).starts_with(kTitleRecord)) ++titles;
    const std::size_t end = point_file.find("\r\n", at);
    if (end == std::string_view::npos) break;
    at = end + 2;
  }
  return titles;
}

// Pass 1 without a screen.
struct UnseenCounts final : CountObserver {
  void CountRose(Count, std::int64_t) override {}
};

void CheckPass1(std::string_view summary) {
  const std::vector<long long> numbers = NumbersIn(summary.substr(kSummaryPrefix.size()));
  FuzzCheck(numbers.size() >= 5, "the summary counts waypoints, points, routes and skips");
  Pass1State state;
  {
    UnseenCounts counts;
    InputFile data(kDataFileName, InputBytes::kLfLineEnds);
    OutputFile points(kPointFileName);
    try {
      RunPass1(data, points, state, counts);
      points.Close();
    } catch (const Failure& failure) {
      std::fprintf(stderr, "pass 1 failed with %d on: %s\n", failure.code(),
                   state.record_line.c_str());
      FuzzCheck(false, "pass 1 reads gpx2weg's WEG.DAT without a failure");
    }
  }
  FuzzCheck(state.counters.waypoints == numbers[0], "pass 1 counts the summary's waypoints");
  FuzzCheck(state.counters.tracks == numbers[1], "pass 1 counts the summary's track points");
  FuzzCheck(state.counters.routes == numbers[3], "pass 1 counts the summary's route points");
  FuzzCheck(static_cast<long long>(TitleRecords(ReadBytes(kPointFileName))) == numbers[2],
            "one Title record per route of the summary");
}

}  // namespace

void FuzzInput(std::string_view input) {
  InScratchFolder folder;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
  WriteBytes(kGpxName, input);

  MemoryFile out;
  MemoryFile err;
  const int status = gpx::RunGpx2Weg({kGpxName}, out.fd(), err.fd());
  const std::string messages = err.Bytes();
  const std::string_view last = LastLine(messages);
  FuzzCheck(out.Bytes().empty(), "nothing on standard output");
  FuzzCheck(status == gpx::kExitSuccess || status == gpx::kExitFailure, "status 0 or 1");
  if (status == gpx::kExitFailure) {
    FuzzCheck(last.starts_with(kRefusalPrefix) && last.size() > kRefusalPrefix.size() + 2,
              "a refused GPX gets a message naming it");
    FuzzCheck(FolderNames() == std::vector<std::string>{kGpxName},
              "a refused GPX leaves no file behind");
  } else {
    FuzzCheck(FolderNames() == (std::vector<std::string>{kDataFileName, kGpxName}),
              "a converted GPX leaves WEG.DAT and no other file");
    FuzzCheck(IsPrintableCrLfLines(ReadBytes(kDataFileName)),
              "WEG.DAT is CR LF lines of printable ASCII");
    FuzzCheck(last.starts_with(kSummaryPrefix), "the summary comes last");
    CheckPass1(last);
  }
  FuzzCheck(ReadBytes(kGpxName) == input, "the GPX file is unchanged");
  for (std::size_t at = 0; at < messages.size();) {
    FuzzCheck(std::string_view(messages).substr(at).starts_with(kMessagePrefix),
              "every message begins with the program's name");
    at = messages.find('\n', at);
    if (at == std::string::npos) break;
    ++at;
  }
}

}  // namespace wegplot::fuzz
