#include "platform/buffered_output.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/failure.h"
#include "platform/file_errors.h"
#include "platform/interrupt_poll.h"

namespace wegplot {
namespace {

// The soft file-size limit in bytes; the largest offset when there is none.
std::int64_t FileSizeLimit() {
  constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();
  rlimit limit;
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur > static_cast<rlim_t>(kNoLimit)) {
    return kNoLimit;
  }
  return static_cast<std::int64_t>(limit.rlim_cur);
}

// What WriteAll returns when a signal cut a write short and an interrupt is
// pending; no error code has this value.
constexpr int kWriteInterrupted = -1;

// Writes all of bytes, going on after partial writes. Returns 0, the error
// code or kWriteInterrupted; a write that takes nothing means the disk is
// full (61). Raises nothing, as the destructors use it.
int WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) {
        if (PendingInterrupt() != 0) return kWriteInterrupted;
        continue;
      }
      return ErrorCodeForErrno(errno, FileOperation::kWrite);
    }
    if (written == 0) return kDiskFull;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

}  // namespace

BufferedOutput::BufferedOutput() : size_limit_(FileSizeLimit()) {}

BufferedOutput::BufferedOutput(int fd) : BufferedOutput() { fd_ = fd; }

BufferedOutput::~BufferedOutput() {
  if (fd_ < 0) return;
  // Nothing can be reported from here; what reached the disk stays.
  Finish();
  CloseDescriptor(fd_);
}

void BufferedOutput::RaiseWriteResult(int code) {
  if (code == kWriteInterrupted) RaiseInterruption();
  Raise(code);
}

int BufferedOutput::WriteStage() {
  const std::size_t size = staged_;
  staged_ = 0;
  if (size == 0) return 0;
  written_ += static_cast<std::int64_t>(size);
  return WriteAll(fd_, stage_.get(), size);
}

int BufferedOutput::WriteOut() {
  std::size_t size = used_;
  // The buffer is given up even when the disk refuses it, so a failure is
  // reported once and never again by the destructor.
  used_ = 0;
  if (size == 0) return 0;
  if (fd_ < 0) return kDeviceIoError;
  const std::int64_t end = written_ + static_cast<std::int64_t>(staged_ + size);
  if (reserving_ && end > reserved_) {
    // KEEP_SIZE: the space is the file's, its length stays what was written.
    const int result =
        reserved_ + static_cast<std::int64_t>(kReserveChunk) > size_limit_
            ? -1
            : ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, reserved_, static_cast<off_t>(kReserveChunk));
    if (result == 0) {
      reserved_ += static_cast<std::int64_t>(kReserveChunk);
    } else {
      reserving_ = false;
    }
  }
  if (reserving_) {
    // The first reserved buffer moves into the stage; from then on the
    // buffer is the stage's next bytes and is staged where it stands.
    if (!stage_) {
      // The stage's last window may take one item past its end (WriteSlow).
      stage_ = std::make_unique<char[]>(kStageSize + kBufferSize);
      std::memcpy(stage_.get(), buffer_, size);
    }
    staged_ += size;
    const int code = staged_ + kBufferSize > kStageSize ? WriteStage() : 0;
    window_ = stage_.get() + staged_;
    return code;
  }
  // The buffer may still be a window of the stage, just past the staged
  // bytes: those go first, then the buffer on its own.
  const char* bytes = window_;
  window_ = buffer_;
  if (const int code = WriteStage()) return code;
  written_ += static_cast<std::int64_t>(size);
  return WriteAll(fd_, bytes, size);
}

int BufferedOutput::Finish() {
  const int code = WriteOut();
  const int stage_code = WriteStage();
  // What was reserved beyond the end goes back to the disk: cutting the
  // file at its own length frees the blocks past it. The length is asked
  // for, not assumed, so a write that failed halfway is never padded.
  struct stat info;
  if (reserved_ > 0 && ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
    while (::ftruncate(fd_, info.st_size) != 0 && errno == EINTR) {
    }
  }
  reserved_ = 0;
  reserving_ = false;
  window_ = buffer_;
  return code != 0 ? code : stage_code;
}

void BufferedOutput::Flush() {
  if (int code = WriteOut()) RaiseWriteResult(code);
}

void BufferedOutput::WriteSlow(std::string_view bytes) {
  if (bytes.size() < kBufferSize && window_ != buffer_) {
    // A window of the stage has the next buffer's bytes right after it: the
    // item is copied whole.
    std::memcpy(window_ + used_, bytes.data(), bytes.size());
    WroteSlow(bytes.size());
    return;
  }
  while (!bytes.empty()) {
    std::size_t take = std::min(bytes.size(), kBufferSize - used_);
    std::memcpy(window_ + used_, bytes.data(), take);
    used_ += take;
    bytes.remove_prefix(take);
    if (used_ == kBufferSize) Flush();
  }
}

void BufferedOutput::WroteSlow(std::size_t size) {
  // The rest stands right behind the window, where the next buffer is
  // unless the stage went to the disk or reserving stopped.
  const std::size_t room = kBufferSize - used_;
  char* const next = window_ + kBufferSize;
  used_ = kBufferSize;
  Flush();
  const std::size_t rest = size - room;
  if (window_ != next) std::memcpy(window_, next, rest);
  used_ = rest;
}

void BufferedOutput::Close() {
  if (fd_ < 0) return;
  int code = Finish();
  int os_error = CloseDescriptor(fd_);
  fd_ = -1;
  if (code != 0) RaiseWriteResult(code);
  if (os_error != 0) Raise(ErrorCodeForErrno(os_error, FileOperation::kClose));
}

int BufferedOutput::Release() {
  const int code = Finish();
  const int fd = fd_;
  fd_ = -1;
  if (code != 0) {
    CloseDescriptor(fd);
    RaiseWriteResult(code);
  }
  return fd;
}

}  // namespace wegplot
