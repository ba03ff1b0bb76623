/*
 * Opens an input and decides from a bounded number of its first bytes whether it holds GPX. A
 * regular file is read by position, so its descriptor is handed on unmoved and head stays empty.
 * Bytes taken from a pipe cannot be put back, so they travel in head and must be consumed before
 * anything more is read from fd. FileHoldsGpx makes the same test for a caller that wants a plain
 * answer, and gives false where OpenNamedInput raises.
 */
#include "app/named_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "control/arguments.h"
#include "gpx/gpx_detection.h"
#include "platform/failure.h"
#include "platform/file_errors.h"
#include "platform/interrupt_poll.h"

namespace wegplot {

namespace {

// A regular file is looked into where it stands, and keeps its place.
std::string LookInto(int fd, bool& whole) {
  std::string head(gpx::kGpxDetectionBytes, '\0');
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  ssize_t got;
  // Standard input may arrive partly read, so the look starts at its present offset, not at byte
  // 0.
  while ((got = ::pread(fd, head.data(), head.size(), at < 0 ? 0 : at)) < 0 && errno == EINTR) {
    PollInterrupt();
  }
  if (got < 0) Raise(ErrorCodeForErrno(errno, FileOperation::kRead));
  head.resize(static_cast<std::size_t>(got));
  // A full buffer cannot show whether more follows, so a file of exactly this size counts as not
  // whole.
  whole = head.size() < gpx::kGpxDetectionBytes;
  return head;
}

// The head goes to InputFile whole.
static_assert(gpx::kGpxDetectionBytes <= InputFile::kReadChunk);

// Bytes of a pipe are taken until they tell, and at least the three that
// tell a byte order mark (see InputFile::FromDescriptor).
constexpr std::size_t kLeastHead = 3;

}  // namespace

// Release leaves -1 in other, so the descriptor is closed once, by the new owner.
NamedInput::NamedInput(NamedInput&& other) noexcept
    : fd(other.Release()), head(std::move(other.head)), gpx(other.gpx), identity(other.identity) {}

NamedInput::~NamedInput() {
  if (fd >= 0) ::close(fd);
}

NamedInput OpenNamedInput(const std::string& name) {
  NamedInput input;
  if (name == kStandardInputName) {
    // A duplicate, so that the destructor closes the copy and leaves descriptor 0 open.
    input.fd = ::fcntl(0, F_DUPFD_CLOEXEC, 0);
    if (input.fd < 0) Raise(ErrorCodeForErrno(errno, FileOperation::kOpenRead));
  } else {
    input.fd = OpenForReading(name);
  }
  struct stat info;
  if (::fstat(input.fd, &info) != 0) Raise(ErrorCodeForErrno(errno, FileOperation::kOpenRead));
  // A directory can be opened for reading and would fail only at the first read.
  if (S_ISDIR(info.st_mode)) Raise(kPathFileAccessError);
  input.identity = {static_cast<std::uint64_t>(info.st_dev),
                    static_cast<std::uint64_t>(info.st_ino)};
  if (S_ISREG(info.st_mode)) {
    bool whole = false;
    const std::string head = LookInto(input.fd, whole);
    input.gpx = gpx::DetectGpx(head, whole) == gpx::GpxDetection::kGpx;
    return input;
  }
  std::string& head = input.head;
  gpx::GpxDetection seen = gpx::GpxDetection::kUndecided;
  bool ended = false;
  // Stops as soon as the bytes decide, so a slow pipe is not waited on for a full head. If 2 bytes
  // decide, one more read is still made to reach kLeastHead.
  while (!ended && (seen == gpx::GpxDetection::kUndecided || head.size() < kLeastHead) &&
         head.size() < gpx::kGpxDetectionBytes) {
    char buffer[4096];
    const std::size_t want = std::min(sizeof buffer, gpx::kGpxDetectionBytes - head.size());
    const ssize_t got = ::read(input.fd, buffer, want);
    if (got < 0) {
      if (errno == EINTR) {
        PollInterrupt();
        continue;
      }
      Raise(ErrorCodeForErrno(errno, FileOperation::kRead));
    }
    ended = got == 0;
    head.append(buffer, static_cast<std::size_t>(got));
    seen = gpx::DetectGpx(head, ended);
  }
  // Input still undecided at its end or at the size limit counts as not GPX.
  input.gpx = seen == gpx::GpxDetection::kGpx;
  return input;
}

bool FileHoldsGpx(const std::string& name) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would wait here.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  bool holds = false;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    std::string head(gpx::kGpxDetectionBytes, '\0');
    const ssize_t got = ::pread(fd, head.data(), head.size(), 0);
    if (got >= 0) {
      head.resize(static_cast<std::size_t>(got));
      holds = gpx::DetectGpx(head, head.size() < gpx::kGpxDetectionBytes) ==
              gpx::GpxDetection::kGpx;
    }
  }
  ::close(fd);
  return holds;
}

}  // namespace wegplot
