#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/failure.h"
#include "platform/file_errors.h"

namespace wegplot {

namespace {

// flock's answers that mean the file system has no such locks, not that
// someone else holds one: NFS refuses an exclusive lock on a descriptor
// not open for writing (EBADF), which a directory never is.
bool CannotLockHere(int os_error) {
  return os_error == EBADF || os_error == ENOLCK || os_error == EINVAL ||
         os_error == EOPNOTSUPP || os_error == ENOTSUP;
}

}  // namespace

FolderLock::FolderLock(const char* directory) {
  int fd;
  do {
    fd = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) Raise(ErrorCodeForErrno(errno, FileOperation::kOpenRead));
  int result;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    const int os_error = errno;
    ::close(fd);
    if (CannotLockHere(os_error)) return;
    Raise(os_error == EWOULDBLOCK ? kPermissionDenied
                                  : ErrorCodeForErrno(os_error, FileOperation::kOpenRead));
  }
  fd_ = fd;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace wegplot
