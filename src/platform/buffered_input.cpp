#include "platform/buffered_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/byte_scan.h"
#include "platform/failure.h"
#include "platform/file_errors.h"
#include "platform/interrupt_poll.h"

namespace wegplot {
namespace {

constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kCarriageReturn = 13;
// UTF-8's byte order mark, which editors put at the start of a text file.
constexpr unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

// The first LF in bytes[from, size) whose previous byte is not a CR, or
// size; `before` is the byte before bytes[0] (-1 for none).
//   ("A\r\nB\nC", 0) -> 4      ("\nA", 0, before '\r') -> 2 (none)
std::size_t FindLoneLineFeed(const unsigned char* bytes, std::size_t from, std::size_t size,
                             int before) {
  while (from < size) {
    const void* found = std::memchr(bytes + from, kLineFeed, size - from);
    if (found == nullptr) return size;
    const std::size_t at =
        static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes);
    const int previous = at > 0 ? bytes[at - 1] : before;
    if (previous != kCarriageReturn) return at;
    from = at + 1;
  }
  return size;
}

}  // namespace

BufferedInput::BufferedInput(FromDescriptor, int fd, std::string_view head, InputBytes form)
    : BufferedInput(fd, form) {
  if (head.empty()) return;
  len_ = std::min(head.size(), kReadChunk);
  std::memcpy(buffer_.get(), head.data(), len_);
  CutAtCtrlZ();
  ApplyForm();
}

BufferedInput::BufferedInput(ReadBack, int released, InputBytes form)
    : BufferedInput(released, form) {
  if (::lseek(fd_, 0, SEEK_SET) != 0) Raise(ErrorCodeForErrno(errno, FileOperation::kRead));
}

BufferedInput::BufferedInput(int fd, InputBytes form) : fd_(fd), form_(form) {
  struct stat info;
  may_wait_ = ::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode);
  // The descriptor is this file's from here on, even if memory runs out.
  try {
    buffer_ = std::make_unique<unsigned char[]>(form == InputBytes::kLfLineEnds ? 2 * kReadChunk
                                                                               : kReadChunk);
    if (form == InputBytes::kLfLineEnds) {
      spare_ = std::make_unique<unsigned char[]>(2 * kReadChunk);
    }
  } catch (...) {
    CloseDescriptor(fd_);
    throw;
  }
}

BufferedInput::BufferedInput(FromMemory, std::string_view bytes, InputBytes form)
    : form_(form),
      buffer_(std::make_unique<unsigned char[]>(std::max<std::size_t>(bytes.size(), 1))) {
  std::memcpy(buffer_.get(), bytes.data(), bytes.size());
  len_ = bytes.size();
  if (form == InputBytes::kLfLineEnds) {
    spare_ = std::make_unique<unsigned char[]>(2 * std::max<std::size_t>(bytes.size(), 1));
  }
  CutAtCtrlZ();
  ApplyForm();
  // With no descriptor, the end of the bytes is the end of the data.
  ctrl_z_at_len_ = true;
}

BufferedInput::~BufferedInput() {
  if (fd_ >= 0) CloseDescriptor(fd_);
}

void BufferedInput::Close() {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  ended_ = true;
  pos_ = len_ = 0;
  if (int os_error = CloseDescriptor(fd)) Raise(ErrorCodeForErrno(os_error, FileOperation::kClose));
}

int BufferedInput::PeekSlow() {
  // A chunk may give nothing to read (a byte order mark alone, or a Ctrl-Z
  // at its start); then the next one is read, or the end is met.
  while (pos_ >= len_) {
    if (ended_) return kEndOfData;
    if (ctrl_z_at_len_ || fd_ < 0 || !ReadChunk()) {
      ended_ = true;
      pos_ = len_ = 0;
      return kEndOfData;
    }
  }
  return buffer_[pos_];
}

bool BufferedInput::ReadChunk() {
  // At the start of a text file, enough bytes to tell a byte order mark.
  const std::size_t wanted =
      form_ == InputBytes::kLfLineEnds && at_start_ ? sizeof kByteOrderMark : 1;
  std::size_t got = 0;
  while (got < wanted) {
    // Checked before the read too, as a read from a pipe may block for good.
    PollInterrupt();
    const ssize_t read = ::read(fd_, buffer_.get() + got, kReadChunk - got);
    if (read < 0) {
      if (errno == EINTR) continue;
      Raise(ErrorCodeForErrno(errno, FileOperation::kRead));
    }
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  pos_ = 0;
  len_ = got;
  CutAtCtrlZ();
  ApplyForm();
  return got > 0;
}

void BufferedInput::CutAtCtrlZ() {
  if (const void* ctrl_z = std::memchr(buffer_.get(), kCtrlZ, len_)) {
    len_ = static_cast<std::size_t>(static_cast<const unsigned char*>(ctrl_z) - buffer_.get());
    ctrl_z_at_len_ = true;
  }
}

void BufferedInput::ApplyForm() {
  const bool at_start = at_start_;
  at_start_ = false;
  if (form_ != InputBytes::kLfLineEnds) return;
  const unsigned char* in = buffer_.get();
  if (at_start && len_ >= sizeof kByteOrderMark &&
      std::memcmp(in, kByteOrderMark, sizeof kByteOrderMark) == 0) {
    pos_ = sizeof kByteOrderMark;
  }
  const int before_chunk = previous_byte_;
  if (len_ > 0) previous_byte_ = in[len_ - 1];
  // CR LF text: the chunk is read as it stands.
  const std::string_view unread(reinterpret_cast<const char*>(in) + pos_, len_ - pos_);
  if (!HasLoneLineFeed(unread, pos_ > 0 ? in[pos_ - 1] : before_chunk)) return;
  std::size_t lone = FindLoneLineFeed(in, pos_, len_, before_chunk);
  unsigned char* out = spare_.get();
  std::size_t from = pos_;
  std::size_t written = 0;
  while (lone < len_) {
    std::memcpy(out + written, in + from, lone - from);
    written += lone - from;
    out[written++] = kCarriageReturn;
    out[written++] = kLineFeed;
    from = lone + 1;
    lone = FindLoneLineFeed(in, from, len_, before_chunk);
  }
  std::memcpy(out + written, in + from, len_ - from);
  written += len_ - from;
  std::swap(buffer_, spare_);
  pos_ = 0;
  len_ = written;
}

}  // namespace wegplot
