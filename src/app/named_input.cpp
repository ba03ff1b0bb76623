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

// Bytes looked at in one step; a pipe's head is at most one read chunk,
// which is what InputFile takes back.
constexpr std::size_t kLookChunk = 16 * 1024;
constexpr std::size_t kMaxLookChunk = 1024 * 1024;
constexpr std::size_t kMaxPipeHead = InputFile::kReadChunk;

// A regular file is looked into where it stands, chunk by chunk until its
// content tells, and keeps its place; memory stays at one chunk however
// long its prolog, but for expat's own hold of the one token it stands in
// (a long comment is one). The chunks grow with what has been read, up to
// kMaxLookChunk, as expat parses an unfinished token again with each one.
gpx::InputFormat LookInto(int fd, off_t at, bool poll) {
  gpx::FormatDetector detector;
  std::string chunk(kLookChunk, '\0');
  if (at < 0) at = 0;
  const off_t start = at;
  for (;;) {
    chunk.resize(std::clamp(static_cast<std::size_t>(at - start), kLookChunk, kMaxLookChunk));
    ssize_t got;
    while ((got = ::pread(fd, chunk.data(), chunk.size(), at)) < 0 && errno == EINTR) {
      if (poll) PollInterrupt();
    }
    if (got < 0) {
      if (!poll) return gpx::InputFormat::kOther;
      Raise(ErrorCodeForErrno(errno, FileOperation::kRead));
    }
    at += got;
    const gpx::InputFormat format =
        detector.Feed(std::string_view(chunk.data(), static_cast<std::size_t>(got)), got == 0);
    if (format != gpx::InputFormat::kUndecided) return format;
  }
}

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
    input.fd = ::fcntl(0, F_DUPFD_CLOEXEC, 0);
    if (input.fd < 0) Raise(ErrorCodeForErrno(errno, FileOperation::kOpenRead));
  } else {
    input.fd = OpenForReading(name);
  }
  struct stat info;
  if (::fstat(input.fd, &info) != 0) Raise(ErrorCodeForErrno(errno, FileOperation::kOpenRead));
  if (S_ISDIR(info.st_mode)) Raise(kPathFileAccessError);
  input.identity = {static_cast<std::uint64_t>(info.st_dev),
                    static_cast<std::uint64_t>(info.st_ino)};
  if (S_ISREG(info.st_mode)) {
    input.format = LookInto(input.fd, ::lseek(input.fd, 0, SEEK_CUR), true);
    input.gpx = input.format == gpx::InputFormat::kGpx;
    return input;
  }
  std::string& head = input.head;
  gpx::FormatDetector detector;
  gpx::InputFormat seen = gpx::InputFormat::kUndecided;
  bool ended = false;
  while (!ended && (seen == gpx::InputFormat::kUndecided || head.size() < kLeastHead) &&
         head.size() < kMaxPipeHead) {
    char buffer[4096];
    const std::size_t want = std::min(sizeof buffer, kMaxPipeHead - head.size());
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
    seen = detector.Feed(std::string_view(buffer, static_cast<std::size_t>(got)), ended);
  }
  // Still undecided after a whole head: only an XML prolog goes on that
  // long, and the GPX reader, which takes the head and the rest, says what
  // its root is.
  input.format = seen == gpx::InputFormat::kUndecided ? gpx::InputFormat::kGpx : seen;
  input.gpx = input.format == gpx::InputFormat::kGpx;
  return input;
}

bool FileHoldsGpx(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  bool holds = false;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    holds = LookInto(fd, 0, false) == gpx::InputFormat::kGpx;
  }
  ::close(fd);
  return holds;
}

}  // namespace wegplot
