#include "platform/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/failure.h"
#include "platform/file_errors.h"
#include "platform/interrupt_poll.h"

namespace wegplot {
namespace {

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

}  // namespace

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
    : BufferedInput(OpenForReading(name), form) {}

FileIdentity InputFile::identity() const {
  struct stat info;
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) return {};
  return IdentityOf(info);
}

}  // namespace wegplot
