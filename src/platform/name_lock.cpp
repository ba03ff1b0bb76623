#include "platform/name_lock.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/failure.h"
#include "platform/file_errors.h"
#include "platform/interrupt_poll.h"

namespace wegplot {

namespace {

// The permission bits of a lock file before the umask: readable, so that
// whoever may take the lock over after a killed run can lock it.
constexpr mode_t kLockMode = 0644;
// The name a lock file has for a moment where a folder has no unnamed files.
constexpr const char* kLockTemporaryPattern = "/.wegplot-lock-XXXXXX";
// How often a lock held by another run is looked at again.
constexpr long kRecheckNanoseconds = 20'000'000;

// flock's answers that mean the file system has no such locks, not that
// someone else holds one: NFS refuses an exclusive lock on a descriptor
// not open for writing (EBADF).
bool CannotLockHere(int os_error) {
  return os_error == EBADF || os_error == ENOLCK || os_error == EINVAL ||
         os_error == EOPNOTSUPP || os_error == ENOTSUP;
}

// A folder in which this user may make no file.
bool TakesNoNewFile(int os_error) {
  return os_error == EACCES || os_error == EPERM || os_error == EROFS;
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

void Pause() {
  struct timespec pause = {0, kRecheckNanoseconds};
  ::nanosleep(&pause, nullptr);
}

}  // namespace

NameLock::NameLock(std::string path, Wait wait, const std::function<void()>& on_wait)
    : path_(std::move(path)) {
  // Each try ends with the lock held, or with the file it found gone or
  // replaced meanwhile (its holder let go), and then tries again.
  while (!TryExisting(wait, on_wait) && !TryNew()) {
  }
}

bool NameLock::TryExisting(Wait wait, const std::function<void()>& on_wait) {
  const int fd = Retrying([&] { return ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC); });
  if (fd < 0) {
    const int os_error = errno;
    if (os_error == ENOENT) return false;
    if (os_error != EACCES) Raise(ErrorCodeForErrno(os_error, FileOperation::kOpenRead));
    // Another user's lock that this one may not read: held until it goes.
    if (wait == Wait::kNo) Raise(kPermissionDenied);
    if (!told_ && on_wait) on_wait();
    told_ = true;
    PollInterrupt();
    Pause();
    return false;
  }
  int result = Retrying([&] { return ::flock(fd, LOCK_EX | LOCK_NB); });
  if (result != 0 && errno == EWOULDBLOCK) {
    if (wait == Wait::kNo) {
      CloseDescriptor(fd);
      Raise(kPermissionDenied);
    }
    if (!told_ && on_wait) on_wait();
    told_ = true;
    // Looked at again and again rather than waited for in flock, which a
    // signal that came just before it would not cut short: an interrupt
    // ends the wait within one pause.
    while ((result = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EWOULDBLOCK) {
      if (PendingInterrupt() != 0) {
        CloseDescriptor(fd);
        RaiseInterruption();
      }
      Pause();
    }
  }
  if (result != 0) {
    const int os_error = errno;
    CloseDescriptor(fd);
    if (CannotLockHere(os_error)) return true;
    Raise(ErrorCodeForErrno(os_error, FileOperation::kOpenRead));
  }
  // Still the file of that name? A holder removes it before letting go.
  const std::optional<FileIdentity> locked = IdentityOf(fd);
  if (locked && NameIsFile(path_, *locked)) {
    fd_ = fd;
    identity_ = *locked;
    return true;
  }
  CloseDescriptor(fd);
  return false;
}

bool NameLock::TryNew() {
  const std::string folder = DirectoryOf(path_);
  std::string temporary;
  const int fd =
      CreateLinkableFile(folder, O_RDWR, kLockMode, folder + kLockTemporaryPattern, temporary);
  if (fd >= 0 && !temporary.empty()) ::fchmod(fd, kLockMode & ~CurrentUmask());
  if (fd < 0) {
    const int os_error = errno;
    if (TakesNoNewFile(os_error)) return true;
    Raise(ErrorCodeForErrno(os_error, FileOperation::kOpenRead));
  }
  // Nobody else has this file yet: the lock is free.
  if (Retrying([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
    const int os_error = errno;
    CloseDescriptor(fd);
    if (!temporary.empty()) ::unlink(temporary.c_str());
    if (CannotLockHere(os_error)) return true;
    Raise(ErrorCodeForErrno(os_error, FileOperation::kOpenRead));
  }
  const int linked =
      temporary.empty()
          ? Retrying([&] {
              return ::linkat(AT_FDCWD, DescriptorPath(fd).c_str(), AT_FDCWD, path_.c_str(),
                              AT_SYMLINK_FOLLOW);
            })
          : Retrying([&] { return ::link(temporary.c_str(), path_.c_str()); });
  const int os_error = linked == 0 ? 0 : errno;
  if (!temporary.empty()) ::unlink(temporary.c_str());
  if (os_error == EEXIST) {
    // Another run made it first.
    CloseDescriptor(fd);
    return false;
  }
  if (os_error != 0) {
    CloseDescriptor(fd);
    if (TakesNoNewFile(os_error) || os_error == EOPNOTSUPP) return true;
    Raise(ErrorCodeForErrno(os_error, FileOperation::kCreate));
  }
  fd_ = fd;
  identity_ = IdentityOf(fd).value_or(FileIdentity{});
  return true;
}

NameLock::~NameLock() {
  if (fd_ < 0) return;
  // Removed while still locked, so a run waiting on this file finds it gone
  // and makes a new one.
  if (NameIsFile(path_, identity_)) Retrying([&] { return ::unlink(path_.c_str()); });
  CloseDescriptor(fd_);
}

}  // namespace wegplot
