#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/failure.h"

namespace wegplot {

namespace {

// Files a run creates get these permission bits before the umask.
constexpr mode_t kCreateMode = 0666;

// "dir/WEG.DAT" -> "dir"; "WEG.DAT" -> "."; "/WEG.DAT" -> "/".
std::string DirectoryOf(const std::string& name) {
  std::string::size_type slash = name.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The kernel follows at most this many symbolic links in one lookup.
constexpr int kMaxLinkHops = 40;

// Where a name finally leads when its chain of symbolic links ends in
// nothing: WEG.DAT -> "nodir/WEG.DAT" gives "nodir/WEG.DAT"; in "sub", a
// link to "../x" gives "sub/../x"; a name that is no link is itself.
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

// A missing file under a missing directory is a missing path, also at the
// end of a symbolic link: ENOENT on "nodir/WEG.DAT", or on a WEG.DAT that
// links there, -> 76; on a plain missing "WEG.DAT" -> 53.
[[noreturn]] void RaiseMissing(const std::string& name, int os_error, FileOperation operation) {
  if (os_error == ENOENT && !IsDirectory(DirectoryOf(LastLinkTarget(name)))) {
    Raise(kPathNotFound);
  }
  Raise(ErrorCodeForErrno(os_error, operation));
}

// Writes all of bytes, going on after partial writes. Returns 0 or the
// error code; a write that takes nothing means the disk is full (61).
int WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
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

InputFile::InputFile(const std::string& name)
    : buffer_(std::make_unique<unsigned char[]>(kReadChunk)) {
  int fd;
  do {
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) RaiseMissing(name, errno, FileOperation::kOpenRead);
  // Linux opens a directory for reading; a directory is no data file.
  struct stat info;
  int os_error = ::fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
  if (os_error != 0) {
    CloseDescriptor(fd);
    Raise(ErrorCodeForErrno(os_error, FileOperation::kOpenRead));
  }
  fd_ = fd;
}

InputFile::InputFile(FromMemory, std::string_view bytes)
    : buffer_(std::make_unique<unsigned char[]>(bytes.empty() ? 1 : bytes.size())) {
  std::memcpy(buffer_.get(), bytes.data(), bytes.size());
  len_ = bytes.size();
  if (const void* ctrl_z = std::memchr(buffer_.get(), kCtrlZ, len_)) {
    len_ = static_cast<std::size_t>(static_cast<const unsigned char*>(ctrl_z) - buffer_.get());
  }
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
  if (pos_ < len_) return buffer_[pos_];
  if (ended_) return kEndOfData;
  if (ctrl_z_at_len_ || fd_ < 0) {
    ended_ = true;
    pos_ = len_ = 0;
    return kEndOfData;
  }
  ssize_t got;
  do {
    got = ::read(fd_, buffer_.get(), kReadChunk);
  } while (got < 0 && errno == EINTR);
  if (got < 0) Raise(ErrorCodeForErrno(errno, FileOperation::kRead));
  pos_ = 0;
  len_ = static_cast<std::size_t>(got);
  if (const void* ctrl_z = std::memchr(buffer_.get(), kCtrlZ, len_)) {
    len_ = static_cast<std::size_t>(static_cast<const unsigned char*>(ctrl_z) - buffer_.get());
    ctrl_z_at_len_ = true;
  }
  if (len_ == 0) {
    ended_ = true;
    return kEndOfData;
  }
  return buffer_[0];
}

OutputFile::OutputFile(const std::string& name) {
  int fd;
  do {
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kCreateMode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) Raise(ErrorCodeForErrno(errno, FileOperation::kCreate));
  fd_ = fd;
}

OutputFile::~OutputFile() {
  if (fd_ < 0) return;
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
        ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, reserved_, static_cast<off_t>(kReserveChunk));
    if (result == 0) {
      reserved_ += static_cast<std::int64_t>(kReserveChunk);
    } else {
      reserving_ = false;
    }
  }
  if (reserving_) {
    if (!stage_) stage_ = std::make_unique<char[]>(kStageSize);
    std::memcpy(stage_.get() + staged_, buffer_, size);
    staged_ += size;
    return staged_ + kBufferSize > kStageSize ? WriteStage() : 0;
  }
  if (const int code = WriteStage()) return code;
  written_ += static_cast<std::int64_t>(size);
  return WriteAll(fd_, buffer_, size);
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
  return code != 0 ? code : stage_code;
}

void OutputFile::Flush() {
  if (int code = WriteOut()) Raise(code);
}

void OutputFile::WriteSlow(std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t take = std::min(bytes.size(), kBufferSize - used_);
    std::memcpy(buffer_ + used_, bytes.data(), take);
    used_ += take;
    bytes.remove_prefix(take);
    if (used_ == kBufferSize) Flush();
  }
}

void OutputFile::Close() {
  if (fd_ < 0) return;
  int code = Finish();
  int os_error = CloseDescriptor(fd_);
  fd_ = -1;
  if (code != 0) Raise(code);
  if (os_error != 0) Raise(ErrorCodeForErrno(os_error, FileOperation::kClose));
}

void DeleteFile(const std::string& name) {
  int result;
  do {
    result = ::unlink(name.c_str());
  } while (result != 0 && errno == EINTR);
  if (result != 0) Raise(ErrorCodeForErrno(errno, FileOperation::kDelete));
}

}  // namespace wegplot
