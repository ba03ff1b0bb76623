/*
 * Sorts system error numbers into the program's smaller set of codes, with the operation deciding
 * where one number has two meanings, and closes descriptors without a second try.
 */
#include "platform/file_errors.h"

#include <unistd.h>

#include "platform/failure.h"

namespace wegplot {

int ErrorCodeForErrno(int os_error, FileOperation operation) {
  switch (os_error) {
    case ENOENT:
      // Creating would make a missing file itself, so ENOENT then means that a directory on the
      // way is missing.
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
    // Where both names share one value, a second case label would not compile.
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

int CloseDescriptor(int fd) {
  if (::close(fd) == 0 || errno == EINTR) return 0;
  return errno;
}

}  // namespace wegplot
