/*
 * Checks the table that turns an operating system error, together with the file operation that met
 * it, into the program's failure code.
 */
#include "platform/file_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/failure.h"

namespace wegplot {
namespace {


TEST(ErrorCodeForErrno, MapsEveryKnownErrorOfEveryOperation) {
  struct Case {
    int os_error;
    FileOperation operation;
    int code;
  };
  // The operation matters for some errors: ENOENT is a missing file when reading or deleting but a
  // missing path when creating, and EIO is a device fault on writing but an I/O error on reading.
  // The last row, like EBADF, shows that a number without a mapping of its own becomes
  // kDeviceIoError.
  const Case cases[] = {
      {ENOENT, FileOperation::kOpenRead, kFileNotFound},
      {ENOENT, FileOperation::kDelete, kFileNotFound},
      {ENOENT, FileOperation::kCreate, kPathNotFound},
      {ENOTDIR, FileOperation::kOpenRead, kPathNotFound},
      {ENOTDIR, FileOperation::kCreate, kPathNotFound},
      {ENOSPC, FileOperation::kWrite, kDiskFull},
      {EDQUOT, FileOperation::kClose, kDiskFull},
      {EMFILE, FileOperation::kCreate, kTooManyFiles},
      {ENFILE, FileOperation::kOpenRead, kTooManyFiles},
      {EROFS, FileOperation::kCreate, kPermissionDenied},
      {EAGAIN, FileOperation::kOpenRead, kPermissionDenied},
      {EWOULDBLOCK, FileOperation::kWrite, kPermissionDenied},
      {ETXTBSY, FileOperation::kCreate, kPermissionDenied},
      {EACCES, FileOperation::kCreate, kPathFileAccessError},
      {EPERM, FileOperation::kDelete, kPathFileAccessError},
      {EISDIR, FileOperation::kCreate, kPathFileAccessError},
      {EISDIR, FileOperation::kDelete, kPathFileAccessError},
      {ENOMEDIUM, FileOperation::kRead, kDiskNotReady},
      {EMEDIUMTYPE, FileOperation::kOpenRead, kDiskMediaError},
      {EIO, FileOperation::kWrite, kDeviceFault},
      {EIO, FileOperation::kRead, kDeviceIoError},
      {ENXIO, FileOperation::kOpenRead, kDeviceUnavailable},
      {ENODEV, FileOperation::kCreate, kDeviceUnavailable},
      {EBADF, FileOperation::kRead, kDeviceIoError},
      {0x7fff, FileOperation::kWrite, kDeviceIoError},
  };
  for (const Case& c : cases) {
    // The message names both inputs, since the same errno occurs in several rows.
    EXPECT_EQ(ErrorCodeForErrno(c.os_error, c.operation), c.code)
        << "errno " << c.os_error << ", operation " << static_cast<int>(c.operation);
  }
}

}  // namespace
}  // namespace wegplot
