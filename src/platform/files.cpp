#include "platform/files.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "platform/failure.h"
#include "platform/interrupts.h"

namespace wegplot {

std::string DirectoryOf(const std::string& name) {
  std::string::size_type slash = name.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

// The kernel follows at most this many symbolic links in one lookup.
constexpr int kMaxLinkHops = 40;

std::string LastLinkTarget(const std::string& name) {
  std::string path = name;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) break;
    std::string next(target, static_cast<std::size_t>(length));
    // A relative target is read from the directory that holds the link.
    if (next[0] != '/' && path.find('/') != std::string::npos) {
      next = DirectoryOf(path) + "/" + next;
    }
    path = std::move(next);
  }
  return path;
}

namespace {

// Files a run creates get these permission bits before the umask.
constexpr mode_t kCreateMode = 0666;

// A finished file's temporary name: the target's name and this; mkostemp
// fills in the Xs.
constexpr const char* kTemporarySuffix = ".XXXXXX";
// Tries at a free name for an unnamed file before giving up.
constexpr int kNameTries = 100;
// The pattern of a file that is to have no name, where every file must
// have one at first.
constexpr const char* kHiddenNamePattern = ".wegplot-XXXXXX";

FileIdentity IdentityOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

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

// The path through which an unnamed file can be linked to a name.
std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool IsDirectory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A missing file under a missing directory is a missing path, also at the
// end of a symbolic link: ENOENT on "nodir/WEG.DAT", or on a WEG.DAT that
// links there, -> 76; on a plain missing "WEG.DAT" -> 53.
[[noreturn]] void RaiseMissing(const std::string& name, int os_error, FileOperation operation) {
  if (os_error == ENOENT && !IsDirectory(DirectoryOf(LastLinkTarget(name)))) {
    Raise(kPathNotFound);
  }
  Raise(ErrorCodeForErrno(os_error, operation));
}

// What WriteAll returns when a signal cut a write short and an interrupt is
// pending; no error code has this value.
constexpr int kWriteInterrupted = -1;

// Raises the result of a write: Interruption or the failure of the code.
[[noreturn]] void RaiseWriteResult(int code) {
  if (code == kWriteInterrupted) RaiseInterruption();
  Raise(code);
}

// Writes all of bytes, going on after partial writes. Returns 0, the error
// code or kWriteInterrupted; a write that takes nothing means the disk is
// full (61). Raises nothing, as the destructor of OutputFile uses it.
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

// close() is never retried: on Linux the descriptor is gone even when it
// reports EINTR. Returns 0 or the error number.
int CloseDescriptor(int fd) {
  if (::close(fd) == 0 || errno == EINTR) return 0;
  return errno;
}

constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kCarriageReturn = 13;
// UTF-8's byte order mark, which editors put at the start of a text file.
constexpr unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

// Whether bytes[from, size) hold a LF whose previous byte is not a CR;
// `before` is the byte before bytes[0] (-1 for none). Sixteen bytes a
// step and four steps a round, so CR LF text costs little beside the line
// reads themselves.
//   ("A\r\nB", 0) -> false   ("A\r\nB\n", 0) -> true   ("\n", 0, before '\r') -> false
bool HasLoneLineFeed(const unsigned char* bytes, std::size_t from, std::size_t size, int before) {
  using Block = unsigned char __attribute__((vector_size(16)));
  if (from >= size) return false;
  if (bytes[from] == kLineFeed && (from > 0 ? bytes[from - 1] : before) != kCarriageReturn) {
    return true;
  }
  // Four blocks a round, their flags joined before one test.
  constexpr std::size_t kRound = 4 * sizeof(Block);
  auto lone_flags = [bytes](std::size_t at) {
    Block here;
    Block previous;
    std::memcpy(&here, bytes + at, sizeof here);
    std::memcpy(&previous, bytes + at - 1, sizeof previous);
    return (here == kLineFeed) & (previous != kCarriageReturn);
  };
  auto any = [](const auto& flags) {
    std::uint64_t halves[2];
    std::memcpy(halves, &flags, sizeof halves);
    return (halves[0] | halves[1]) != 0;
  };
  std::size_t at = from + 1;
  for (; at + kRound <= size; at += kRound) {
    const auto flags = lone_flags(at) | lone_flags(at + sizeof(Block)) |
                       lone_flags(at + 2 * sizeof(Block)) | lone_flags(at + 3 * sizeof(Block));
    if (any(flags)) return true;
  }
  for (; at + sizeof(Block) <= size; at += sizeof(Block)) {
    if (any(lone_flags(at))) return true;
  }
  for (; at < size; ++at) {
    if (bytes[at] == kLineFeed && bytes[at - 1] != kCarriageReturn) return true;
  }
  return false;
}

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

int ErrorCodeForErrno(int os_error, FileOperation operation) {
  switch (os_error) {
    case ENOENT:
      return operation == FileOperation::kCreate ? kPathNotFound : kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case EROFS:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case ETXTBSY:
    case EBUSY:
      return kPermissionDenied;
    case EACCES:
    case EPERM:
    case EISDIR:
      return kPathFileAccessError;
    case ENOMEDIUM:
      return kDiskNotReady;
    case EMEDIUMTYPE:
      return kDiskMediaError;
    case EIO:
      return operation == FileOperation::kWrite || operation == FileOperation::kClose
                 ? kDeviceFault
                 : kDeviceIoError;
    case ENXIO:
    case ENODEV:
      return kDeviceUnavailable;
    default:
      return kDeviceIoError;
  }
}

int OpenForReading(const std::string& name) {
  int fd;
  while ((fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC)) < 0 && errno == EINTR) {
    PollInterrupt();
  }
  if (fd < 0) RaiseMissing(name, errno, FileOperation::kOpenRead);
  // Linux opens a directory for reading; a directory is no data file.
  struct stat info;
  int os_error = ::fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
  if (os_error != 0) {
    CloseDescriptor(fd);
    Raise(ErrorCodeForErrno(os_error, FileOperation::kOpenRead));
  }
  return fd;
}

InputFile::InputFile(const std::string& name, InputBytes form)
    : InputFile(OpenForReading(name), form) {}

InputFile::InputFile(FromDescriptor, int fd, std::string_view head, InputBytes form)
    : InputFile(fd, form) {
  if (head.empty()) return;
  len_ = std::min(head.size(), kReadChunk);
  std::memcpy(buffer_.get(), head.data(), len_);
  CutAtCtrlZ();
  ApplyForm();
}

InputFile::InputFile(ReadBack, OutputFile& written, InputBytes form)
    : InputFile(written.Release(), form) {
  if (::lseek(fd_, 0, SEEK_SET) != 0) Raise(ErrorCodeForErrno(errno, FileOperation::kRead));
}

InputFile::InputFile(int fd, InputBytes form) : fd_(fd), form_(form) {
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

FileIdentity InputFile::identity() const {
  struct stat info;
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) return {};
  return IdentityOf(info);
}

std::optional<FileIdentity> IdentityOf(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return IdentityOf(info);
}

std::optional<FileIdentity> IdentityOf(const std::string& name) {
  struct stat info;
  if (::stat(name.c_str(), &info) != 0) return std::nullopt;
  return IdentityOf(info);
}

bool NameIsFile(const std::string& name, const FileIdentity& file) noexcept {
  struct stat info;
  return ::lstat(name.c_str(), &info) == 0 && IdentityOf(info) == file;
}

InputFile::InputFile(FromMemory, std::string_view bytes, InputBytes form)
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

InputFile::~InputFile() {
  if (fd_ >= 0) CloseDescriptor(fd_);
}

void InputFile::Close() {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  ended_ = true;
  pos_ = len_ = 0;
  if (int os_error = CloseDescriptor(fd)) Raise(ErrorCodeForErrno(os_error, FileOperation::kClose));
}

int InputFile::PeekSlow() {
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

bool InputFile::ReadChunk() {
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

void InputFile::CutAtCtrlZ() {
  if (const void* ctrl_z = std::memchr(buffer_.get(), kCtrlZ, len_)) {
    len_ = static_cast<std::size_t>(static_cast<const unsigned char*>(ctrl_z) - buffer_.get());
    ctrl_z_at_len_ = true;
  }
}

void InputFile::ApplyForm() {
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
  if (!HasLoneLineFeed(in, pos_, len_, before_chunk)) return;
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

OutputFile::OutputFile(const std::string& name, const char* never_overwrite, OutputKind kind)
    : OutputFile(name,
                 never_overwrite != nullptr ? IdentityOf(std::string(never_overwrite)) : std::nullopt,
                 kind) {}

OutputFile::OutputFile(const std::string& name, std::optional<FileIdentity> never_overwrite,
                       OutputKind kind)
    : size_limit_(FileSizeLimit()) {
  if (kind == OutputKind::kWhenComplete && OpenReplacement(name, never_overwrite)) return;
  OpenInPlace(name, never_overwrite, kind);
}

OutputFile::OutputFile(Unnamed, const std::string& folder) : size_limit_(FileSizeLimit()) {
  int fd = Retrying([&] {
    return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, kCreateMode);
  });
  // File systems without unnamed files say so in one of these ways; there
  // a hidden file of a unique name loses its name at once.
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    std::string name = folder + "/" + kHiddenNamePattern;
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
  }
  if (fd < 0) Raise(ErrorCodeForErrno(errno, FileOperation::kCreate));
  fd_ = fd;
}

namespace {

// Whether the opened file is never_overwrite (none: no file is).
bool IsProtected(const struct stat& opened, const std::optional<FileIdentity>& never_overwrite) {
  return never_overwrite && IdentityOf(opened) == *never_overwrite;
}

// The permission bits a new file gets: kCreateMode less the umask.
mode_t CreatedMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return kCreateMode & ~mask;
}

}  // namespace

void OutputFile::OpenInPlace(const std::string& name,
                             const std::optional<FileIdentity>& never_overwrite, OutputKind kind) {
  // Opened without O_TRUNC: the file is cut only once it is known not to
  // be never_overwrite. The check and the cut work on the same descriptor,
  // so what is cut is the very file that was checked.
  const int flags = kind == OutputKind::kOwnFile ? O_RDWR | O_NOFOLLOW : O_WRONLY;
  int fd;
  while ((fd = ::open(name.c_str(), flags | O_CREAT | O_CLOEXEC, kCreateMode)) < 0 &&
         errno == EINTR) {
    PollInterrupt();
  }
  if (fd < 0) {
    struct stat link;
    // A symbolic link where a file of our own belongs: an access error.
    if (errno == ELOOP && kind == OutputKind::kOwnFile && ::lstat(name.c_str(), &link) == 0 &&
        S_ISLNK(link.st_mode)) {
      Raise(kPathFileAccessError);
    }
    Raise(ErrorCodeForErrno(errno, FileOperation::kCreate));
  }
  struct stat created;
  int os_error = ::fstat(fd, &created) != 0 ? errno : 0;
  if (os_error == 0 && IsProtected(created, never_overwrite)) {
    CloseDescriptor(fd);
    Raise(kPathFileAccessError);
  }
  // Only a regular file has a length to cut; /dev/full or a pipe has none.
  if (os_error == 0 && S_ISREG(created.st_mode)) {
    if (Retrying([&] { return ::ftruncate(fd, 0); }) != 0) os_error = errno;
  }
  if (os_error != 0) {
    CloseDescriptor(fd);
    Raise(ErrorCodeForErrno(os_error, FileOperation::kCreate));
  }
  fd_ = fd;
}

bool OutputFile::OpenReplacement(const std::string& name,
                                 const std::optional<FileIdentity>& never_overwrite) {
  // The file the name leads to; a link that leads nowhere leads to the
  // name it gives.
  const std::string target = LastLinkTarget(name);
  struct stat info;
  bool exists = false;
  if (::stat(target.c_str(), &info) == 0) {
    // Devices and FIFOs are written straight; a directory fails as ever.
    if (!S_ISREG(info.st_mode)) return false;
    exists = true;
  } else if (errno != ENOENT) {
    return false;  // fails when opened in place, with its code
  }
  mode_t mode = CreatedMode();
  if (exists) {
    // Opened as for writing in place and closed uncut: a file that may not
    // be written, or that is never_overwrite, fails here as it would then.
    int probe;
    while ((probe = ::open(name.c_str(), O_WRONLY | O_CLOEXEC)) < 0 && errno == EINTR) {
      PollInterrupt();
    }
    if (probe < 0) Raise(ErrorCodeForErrno(errno, FileOperation::kCreate));
    struct stat opened;
    const bool regular = ::fstat(probe, &opened) == 0 && S_ISREG(opened.st_mode);
    const bool protected_file = regular && IsProtected(opened, never_overwrite);
    CloseDescriptor(probe);
    if (protected_file) Raise(kPathFileAccessError);
    if (!regular) return false;
    mode = opened.st_mode & 0777;
  }
  const std::string folder = DirectoryOf(target);
  int fd = Retrying([&] {
    return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kCreateMode);
  });
  // An unnamed file is of use only if it can be linked at the end.
  if (fd >= 0 && ::access(DescriptorPath(fd).c_str(), F_OK) != 0) {
    CloseDescriptor(fd);
    fd = -1;
    errno = EOPNOTSUPP;
  }
  std::string temporary;
  // File systems without unnamed files say so in one of these ways.
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    temporary = target + kTemporarySuffix;
    fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  }
  if (fd < 0) {
    const int os_error = errno;
    // A folder that takes no new file: an existing file is written in
    // place, as it can be.
    if (exists && (os_error == EACCES || os_error == EPERM || os_error == EROFS)) return false;
    Raise(ErrorCodeForErrno(os_error, FileOperation::kCreate));
  }
  fd_ = fd;
  target_ = target;
  temporary_ = std::move(temporary);
  replaces_ = true;
  if (exists || !temporary_.empty()) ::fchmod(fd, mode);
  return true;
}

OutputFile::~OutputFile() {
  if (fd_ < 0) return;
  if (replaces_) {
    Discard();
    return;
  }
  // Nothing can be reported from here; what reached the disk stays.
  Finish();
  CloseDescriptor(fd_);
}

int OutputFile::WriteStage() {
  const std::size_t size = staged_;
  staged_ = 0;
  if (size == 0) return 0;
  written_ += static_cast<std::int64_t>(size);
  return WriteAll(fd_, stage_.get(), size);
}

int OutputFile::WriteOut() {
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

int OutputFile::Finish() {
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

void OutputFile::Flush() {
  if (int code = WriteOut()) RaiseWriteResult(code);
}

void OutputFile::WriteSlow(std::string_view bytes) {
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

void OutputFile::WroteSlow(std::size_t size) {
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

void OutputFile::Close() {
  if (fd_ < 0) return;
  int code = Finish();
  if (replaces_) {
    if (code != 0) {
      Discard();
      RaiseWriteResult(code);
    }
    return Commit();
  }
  int os_error = CloseDescriptor(fd_);
  fd_ = -1;
  if (code != 0) RaiseWriteResult(code);
  if (os_error != 0) Raise(ErrorCodeForErrno(os_error, FileOperation::kClose));
}

FileIdentity OutputFile::identity() const {
  struct stat info;
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) return {};
  return IdentityOf(info);
}

int OutputFile::Release() {
  const int code = Finish();
  const int fd = fd_;
  fd_ = -1;
  if (code != 0) {
    CloseDescriptor(fd);
    RaiseWriteResult(code);
  }
  return fd;
}

void OutputFile::Commit() {
  // An interrupt that came while the last bytes went out still keeps the
  // earlier file.
  if (PendingInterrupt() != 0) {
    Discard();
    RaiseInterruption();
  }
  int os_error = 0;
  if (temporary_.empty()) {
    // The unnamed file gets a free name beside the target, made of its inode
    // number, and is renamed from there.
    struct stat info;
    const std::string source = DescriptorPath(fd_);
    const std::string base =
        target_ + "." + std::to_string(::fstat(fd_, &info) == 0 ? info.st_ino : 0);
    os_error = EEXIST;
    for (int attempt = 0; attempt < kNameTries && os_error == EEXIST; ++attempt) {
      std::string name = attempt == 0 ? base : base + "-" + std::to_string(attempt);
      if (Retrying([&] {
            return ::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
          }) == 0) {
        temporary_ = std::move(name);
        os_error = 0;
      } else {
        os_error = errno;
      }
    }
  }
  if (os_error == 0) {
    os_error = CloseDescriptor(fd_);
    fd_ = -1;
  }
  if (os_error == 0 &&
      Retrying([&] { return ::rename(temporary_.c_str(), target_.c_str()); }) != 0) {
    os_error = errno;
  }
  if (os_error != 0) {
    Discard();
    Raise(ErrorCodeForErrno(os_error, FileOperation::kClose));
  }
  temporary_.clear();
  replaces_ = false;
}

void OutputFile::Discard() noexcept {
  if (fd_ >= 0) CloseDescriptor(fd_);
  fd_ = -1;
  if (!temporary_.empty()) Retrying([&] { return ::unlink(temporary_.c_str()); });
  temporary_.clear();
  replaces_ = false;
}

void DeleteFile(const std::string& name, const FileIdentity* only) {
  struct stat info;
  if (only != nullptr && ::lstat(name.c_str(), &info) == 0 && IdentityOf(info) != *only) {
    return;
  }
  if (Retrying([&] { return ::unlink(name.c_str()); }) != 0) {
    Raise(ErrorCodeForErrno(errno, FileOperation::kDelete));
  }
}

}  // namespace wegplot
