#include "platform/output_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/failure.h"
#include "platform/file_errors.h"
#include "platform/interrupt_poll.h"

namespace wegplot {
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

OutputFile::OutputFile(const std::string& name, const char* never_overwrite, OutputKind kind)
    : OutputFile(name,
                 never_overwrite != nullptr ? IdentityOf(std::string(never_overwrite)) : std::nullopt,
                 kind) {}

OutputFile::OutputFile(const std::string& name, std::optional<FileIdentity> never_overwrite,
                       OutputKind kind) {
  if ((kind == OutputKind::kWhenComplete || kind == OutputKind::kOwnReplacement) &&
      OpenReplacement(name, never_overwrite, kind)) {
    return;
  }
  OpenInPlace(name, never_overwrite, kind);
}

OutputFile::OutputFile(Descriptor, int fd, const std::optional<FileIdentity>& never_overwrite) {
  struct stat info;
  if (fd >= 0 && ::fstat(fd, &info) == 0 && IsProtected(info, never_overwrite)) {
    CloseDescriptor(fd);
    Raise(kPathFileAccessError);
  }
  if (fd < 0) Raise(ErrorCodeForErrno(errno, FileOperation::kCreate));
  fd_ = fd;
}

OutputFile::OutputFile(Unnamed, const std::string& folder) {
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
                                 const std::optional<FileIdentity>& never_overwrite,
                                 OutputKind kind) {
  const bool own = kind == OutputKind::kOwnReplacement;
  mode_t mode = CreatedMode();
  bool exists = false;
  // The drawing: the file the name leads to, a link that leads nowhere
  // leading to the name it gives. A file of the run's own: the name itself.
  std::string target = name;
  if (own) {
    struct stat at_name;
    if (::lstat(name.c_str(), &at_name) == 0) {
      if (S_ISDIR(at_name.st_mode)) Raise(kPathFileAccessError);
      // Never over the input, not even by taking the name of a link to it.
      const std::optional<FileIdentity> followed = IdentityOf(name);
      if (IsProtected(at_name, never_overwrite) ||
          (followed && never_overwrite && *followed == *never_overwrite)) {
        Raise(kPathFileAccessError);
      }
      // A regular file keeps its permission bits; whatever else stands
      // there (a link, a FIFO) gives way to a new file of the usual bits.
      if (S_ISREG(at_name.st_mode) && at_name.st_nlink == 1) mode = at_name.st_mode & 0777;
      exists = true;
    } else if (errno != ENOENT) {
      Raise(ErrorCodeForErrno(errno, FileOperation::kCreate));
    }
  } else {
    target = LastLinkTarget(name);
    struct stat info;
    if (::stat(target.c_str(), &info) == 0) {
      // Devices and FIFOs are written straight; a directory fails as ever.
      if (!S_ISREG(info.st_mode)) return false;
      exists = true;
    } else if (errno != ENOENT) {
      return false;  // fails when opened in place, with its code
    }
    if (exists) {
      // Opened as for writing in place and closed uncut: a file that may
      // not be written, or that is never_overwrite, fails here as it would
      // then.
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
  }
  std::string temporary;
  const int fd = CreateLinkableFile(DirectoryOf(target), O_WRONLY, kCreateMode,
                                    target + kTemporarySuffix, temporary);
  // A folder that takes no new file (EACCES, EPERM, EROFS) fails here too:
  // an earlier file is never cut in place, where a full disk or a size
  // limit would leave it cut.
  if (fd < 0) Raise(ErrorCodeForErrno(errno, FileOperation::kCreate));
  fd_ = fd;
  target_ = target;
  temporary_ = std::move(temporary);
  replaces_ = true;
  if (exists || !temporary_.empty()) ::fchmod(fd, mode);
  return true;
}

OutputFile::~OutputFile() {
  // The earlier file stays; the base writes out and closes anything else.
  if (replaces_) Discard();
}

void OutputFile::Close() {
  if (!replaces_) return BufferedOutput::Close();
  if (fd_ < 0) return;
  PrepareReplacement();
  // An interrupt that came while the last bytes went out still keeps the
  // earlier file.
  if (PendingInterrupt() != 0) {
    Discard();
    RaiseInterruption();
  }
  if (Retrying([&] { return ::rename(temporary_.c_str(), target_.c_str()); }) != 0) {
    const int os_error = errno;
    Discard();
    Raise(ErrorCodeForErrno(os_error, FileOperation::kClose));
  }
  Replaced();
}

FileIdentity OutputFile::identity() const {
  struct stat info;
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) return {};
  return IdentityOf(info);
}

void OutputFile::PrepareReplacement() {
  if (!replaces_) return BufferedOutput::Close();
  if (fd_ < 0) return;
  if (const int code = Finish()) {
    Discard();
    RaiseWriteResult(code);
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
  if (os_error != 0) {
    Discard();
    Raise(ErrorCodeForErrno(os_error, FileOperation::kClose));
  }
}

void OutputFile::Replaced() noexcept {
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

}  // namespace wegplot
