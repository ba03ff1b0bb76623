/*
 * One buffer serves both phases. While appending, used_ counts bytes waiting for the disk; Rewind
 * flushes them once and turns the buffer over to reading, where taken_ advances towards used_ and
 * Fill reloads when they meet. File offsets live in written_ and read_at_, so the descriptor's own
 * position plays no part.
 */
#include "platform/scratch_store.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/failure.h"
#include "platform/file_errors.h"

namespace wegplot {
namespace {

// Where the file system has no unnamed files: a hidden unique name, removed
// at once.
constexpr const char* kFallbackPattern = "/.wegplot-scratch-XXXXXX";

int OpenUnnamed(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // A kernel that does not know O_TMPFILE sees a directory opened for writing and answers EISDIR.
  // Other errors, such as a missing folder, are raised without trying a named file.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    Raise(ErrorCodeForErrno(errno, FileOperation::kCreate));
  }
  std::string name = folder + kFallbackPattern;
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) Raise(ErrorCodeForErrno(errno, FileOperation::kCreate));
  ::unlink(name.c_str());
  return fd;
}

}  // namespace

ScratchStore::ScratchStore(const std::string& folder)
    : fd_(OpenUnnamed(folder)), buffer_(std::make_unique<char[]>(kBufferSize)) {}

ScratchStore::~ScratchStore() { ::close(fd_); }

void ScratchStore::CopyIn(const void* bytes, std::size_t size) {
  if (size == 0) return;  // `bytes` may then be null
  std::memcpy(buffer_.get() + used_, bytes, size);
  used_ += size;
}

// With 65530 bytes buffered, appending 10 copies 6, flushes the full buffer at the next turn, then
// copies 4.
void ScratchStore::AppendSlow(const void* bytes, std::size_t size) {
  const char* from = static_cast<const char*>(bytes);
  while (size > 0) {
    if (used_ == kBufferSize) Flush();
    const std::size_t part = std::min(size, kBufferSize - used_);
    CopyIn(from, part);
    from += part;
    size -= part;
  }
}

void ScratchStore::Flush() {
  std::size_t done = 0;
  while (done < used_) {
    // A short write leaves done and written_ advanced together, so the next turn sends the rest to
    // the following offset.
    const ssize_t n = ::pwrite(fd_, buffer_.get() + done, used_ - done, written_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Raise(ErrorCodeForErrno(errno, FileOperation::kWrite));
    if (n == 0) Raise(kDiskFull);
    done += static_cast<std::size_t>(n);
    written_ += n;
  }
  used_ = 0;
}

void ScratchStore::Rewind() {
  // When already reading, the buffer holds bytes read back; flushing them would append them to the
  // file again.
  if (!reading_) Flush();
  reading_ = true;
  used_ = 0;
  taken_ = 0;
  read_at_ = 0;
}

bool ScratchStore::Fill() {
  for (;;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::int64_t>(kBufferSize, written_ - read_at_));
    if (want == 0) return false;
    const ssize_t n = ::pread(fd_, buffer_.get(), want, read_at_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Raise(ErrorCodeForErrno(errno, FileOperation::kRead));
    // want never reaches beyond written_, so no bytes here means the file is shorter than what was
    // written.
    if (n == 0) Raise(kInputPastEndOfFile);
    read_at_ += n;
    used_ = static_cast<std::size_t>(n);
    taken_ = 0;
    return true;
  }
}

std::size_t ScratchStore::Read(void* bytes, std::size_t size) {
  char* to = static_cast<char*>(bytes);
  std::size_t got = 0;
  while (got < size) {
    if (taken_ == used_ && !Fill()) break;
    const std::size_t part = std::min(size - got, used_ - taken_);
    std::memcpy(to + got, buffer_.get() + taken_, part);
    taken_ += part;
    got += part;
  }
  return got;
}

std::string_view ScratchStore::ReadSome() {
  if (taken_ == used_ && !Fill()) return {};
  const std::string_view bytes(buffer_.get() + taken_, used_ - taken_);
  taken_ = used_;
  return bytes;
}

}  // namespace wegplot
