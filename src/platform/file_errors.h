// How the file services turn what the system reports into the error codes
// users know (53 file not found, 61 disk full, 75 path/file access error,
// ...), and the two ways they make a system call that a signal may cut short.
//
//   ErrorCodeForErrno(ENOSPC, FileOperation::kWrite) -> 61
//   Retrying([&] { return ::unlink(name); })          -> 0, or -1 with errno set
#pragma once

#include <cerrno>

namespace wegplot {

// The error code for an OS error number met by one kind of operation:
// (ENOSPC, kWrite) -> 61, (ENOENT, kOpenRead) -> 53, (ENOENT, kCreate) -> 76,
// (EIO, kWrite) -> 25, (EIO, kRead) -> 57, an unknown number -> 57.
enum class FileOperation { kOpenRead, kCreate, kRead, kWrite, kClose, kDelete };
int ErrorCodeForErrno(int os_error, FileOperation operation);

// Runs a system call again while a signal cuts it short (EINTR).
//   Retrying([&] { return ::rename(a, b); }) -> 0, or -1 with errno set
template <typename Call>
int Retrying(Call call) {
  int result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

// close() is never retried: on Linux the descriptor is gone even when it
// reports EINTR. Returns 0 or the error number.
int CloseDescriptor(int fd);

}  // namespace wegplot
