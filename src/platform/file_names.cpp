/*
 * Answers from the file system which file a name or descriptor stands for, and creates and deletes
 * files. Identities are device and inode pairs, and each lookup of one ends in the same conversion
 * from a stat result. Lookups by stat follow a final symbolic link, while those by lstat see the
 * link itself. A failed identity lookup gives nullopt; a failed deletion raises a Failure.
 */
#include "platform/file_names.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <utility>

#include "platform/failure.h"
#include "platform/file_errors.h"

namespace wegplot {

std::string DirectoryOf(const std::string& name) {
  std::string::size_type slash = name.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // The general cut below would turn "/WEG.DAT" into an empty string.
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

// The kernel follows at most this many symbolic links in one lookup.
constexpr int kMaxLinkHops = 40;

std::string LastLinkTarget(const std::string& name) {
  std::string path = name;
  // The bound ends a cycle: with a -> b -> a, the name reached after 40 hops is returned.
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    // readlink cuts a long target without an error, so a full buffer may hold only part of it; the
    // path then stays at the link.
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

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

int CreateLinkableFile(const std::string& folder, int flags, unsigned mode,
                       const std::string& pattern, std::string& named) {
  named.clear();
  int fd = Retrying([&] {
    return ::open(folder.c_str(), O_TMPFILE | flags | O_CLOEXEC, static_cast<mode_t>(mode));
  });
  // An unnamed file is of use only if it can be linked at the end.
  if (fd >= 0 && ::access(DescriptorPath(fd).c_str(), F_OK) != 0) {
    CloseDescriptor(fd);
    fd = -1;
    // Set after the close, which may change errno, so that the test below takes the mkostemp way.
    errno = EOPNOTSUPP;
  }
  // File systems without unnamed files say so in one of these ways.
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    named = pattern;
    // mkostemp replaces the X's in place, so named then holds the real name.
    fd = ::mkostemp(named.data(), O_CLOEXEC);
    if (fd < 0) named.clear();
  }
  return fd;
}

std::optional<std::string> ResolvedName(const std::string& name) {
  char resolved[PATH_MAX];
  if (::realpath(name.c_str(), resolved) == nullptr) return std::nullopt;
  return std::string(resolved);
}

FileIdentity IdentityOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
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

void DeleteFile(const std::string& name, const FileIdentity* only) {
  struct stat info;
  // A missing name passes this test, and unlink then reports it as 53.
  if (only != nullptr && ::lstat(name.c_str(), &info) == 0 && IdentityOf(info) != *only) {
    return;
  }
  if (Retrying([&] { return ::unlink(name.c_str()); }) != 0) {
    Raise(ErrorCodeForErrno(errno, FileOperation::kDelete));
  }
}

}  // namespace wegplot
