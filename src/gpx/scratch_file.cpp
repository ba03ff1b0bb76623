/*
 * Gathers output in a file without a name and gives it the target's name only when complete. Bytes
 * collect in FileWriter's buffer and leave through Flush and WriteOut; CopyRange,
 * DescriptorForReading and CommitAs flush first, so they see everything written. CommitAs links
 * the file into place through its /proc path, and falls back to CommitByCopy, which fills a named
 * temporary file beside the target. Either way the last step is a single link or rename, so the
 * target never shows part of the output.
 */
#include "gpx/scratch_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_errors.h"
#include "platform/interrupts.h"

namespace wegplot::gpx {

namespace {

constexpr mode_t kCreateMode = 0666;
// Tries at a free temporary name before giving up.
constexpr int kNameTries = 100;

// The permission bits a created file gets: 0666 less the umask.
mode_t CreatedMode() {
  // The umask can only be read by setting it, so it is set to 0 and put back at once. With umask
  // 022 the result is 0666 & ~022 = 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return kCreateMode & ~mask;
}

// mkostemp overwrites the six X in place. Keeping the base's folder keeps the later rename or link
// within one directory.
std::string TemporaryPattern(const std::string& base) { return base + ".XXXXXX"; }

// The path through which a descriptor's file can be linked to a name.
std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Follows links, unlike PathExists. False for a missing target or a device, for which the commit
// then skips fsync.
bool IsRegularFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void FailExists(Diagnostics& diag, const std::string& target) {
  Fail(diag, kGpxOutputExists, target + ": file exists; use --force to replace it");
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const std::string::size_type slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool PathExists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

FileWriter::FileWriter(int fd, std::string shown_name, Diagnostics& diag)
    : fd_(fd), shown_name_(std::move(shown_name)), diag_(diag),
      buffer_(std::make_unique<char[]>(kWriteChunk)) {}

void FileWriter::Write(std::string_view bytes) {
  // used_ never exceeds kWriteChunk, so the subtraction cannot wrap. With 65000 bytes buffered,
  // 536 more still fit; 537 cause a flush.
  if (bytes.size() <= kWriteChunk - used_) {
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return;
  }
  Flush();
  // The buffer is empty here, so a piece of a full chunk or more goes out directly, without a
  // copy.
  if (bytes.size() >= kWriteChunk) {
    WriteOut(bytes.data(), bytes.size());
  } else {
    std::memcpy(buffer_.get(), bytes.data(), bytes.size());
    used_ = bytes.size();
  }
}

void FileWriter::WriteLineOut(std::string_view line) {
  Write(line);
  Write(kLineEnd);
}

void FileWriter::Flush() {
  const std::size_t size = used_;
  // Given up even when the write fails, so a failure is reported once.
  used_ = 0;
  WriteOut(buffer_.get(), size);
}

void FileWriter::WriteOut(const char* bytes, std::size_t size) {
  while (size > 0) {
    // Signals are noted only while a named temporary file is written.
    PollInterrupt();
    // write may take only part of the bytes; the loop goes on with the rest.
    const ssize_t n = ::write(fd_, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FailWithSystemError(diag_, kGpxOutputFailure, shown_name_, errno);
    // A write of 0 bytes sets no errno, so a full disk is reported rather than looping forever.
    if (n == 0) FailWithSystemError(diag_, kGpxOutputFailure, shown_name_, ENOSPC);
    bytes += n;
    size -= static_cast<std::size_t>(n);
    flushed_ += static_cast<std::uint64_t>(n);
  }
}

ScratchFile::Opened ScratchFile::Open(const std::string& folder, const std::string& shown_name,
                                      Diagnostics& diag, Kind kind) {
  if (kind == Kind::kUnnamed) {
    // Opened for reading too, because CopyRange reads the file back.
    const int fd = Retrying(
        [&] { return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, kCreateMode); });
    if (fd >= 0) return {fd, true};
    // File systems without unnamed files say so in one of these ways.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      FailWithSystemError(diag, kGpxOutputFailure, shown_name, errno);
    }
  }
  std::string name = TemporaryPattern(folder + "/.gpx2weg");
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) FailWithSystemError(diag, kGpxOutputFailure, shown_name, errno);
  ::unlink(name.c_str());
  // A file whose last name was removed cannot be linked again, so CommitAs has to copy it.
  return {fd, false};
}

ScratchFile::ScratchFile(const std::string& folder, const std::string& shown_name,
                         Diagnostics& diag, Kind kind)
    : ScratchFile(Open(folder, shown_name, diag, kind), shown_name, diag) {}

ScratchFile::ScratchFile(Opened opened, const std::string& shown_name, Diagnostics& diag)
    : fd_(opened.fd), linkable_(opened.linkable), writer_(opened.fd, shown_name, diag) {}

// Bytes still in the buffer are dropped, not flushed: a file that was never committed simply
// vanishes.
ScratchFile::~ScratchFile() { ::close(fd_); }

void ScratchFile::CopyRange(std::uint64_t begin, std::uint64_t end, FileWriter& to) {
  writer_.Flush();
  auto buffer = std::make_unique<char[]>(kWriteChunk);
  while (begin < end) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(end - begin, kWriteChunk));
    // pread leaves the file offset alone, so later writes still append. A range of 150000 bytes is
    // read as at most 65536, 65536 and 18928.
    const ssize_t got = ::pread(fd_, buffer.get(), want, static_cast<off_t>(begin));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) FailWithSystemError(writer_.diag(), kGpxOutputFailure, writer_.shown_name(), errno);
    // The range reaches past the end of the file; without this the loop would never end.
    if (got == 0) FailWithSystemError(writer_.diag(), kGpxOutputFailure, writer_.shown_name(), EIO);
    to.Write(std::string_view(buffer.get(), static_cast<std::size_t>(got)));
    begin += static_cast<std::uint64_t>(got);
  }
}

int ScratchFile::DescriptorForReading() {
  writer_.Flush();
  // The duplicate shares its file offset with fd_, so the seek below moves the writing position
  // too: finish writing before this call.
  const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) FailWithSystemError(writer_.diag(), kGpxOutputFailure, writer_.shown_name(), errno);
  if (::lseek(fd, 0, SEEK_SET) != 0) {
    const int os_error = errno;
    ::close(fd);
    FailWithSystemError(writer_.diag(), kGpxOutputFailure, writer_.shown_name(), os_error);
  }
  return fd;
}

void ScratchFile::CommitAs(const std::string& target, bool replace) {
  // From here on a file may have a temporary name: an interrupt removes it
  // before the process ends by the signal.
  NotingInterrupts noting;
  Diagnostics& diag = writer_.diag();
  writer_.Flush();
  if (!replace && PathExists(target)) FailExists(diag, target);
  if (!linkable_) return CommitByCopy(target, replace);
  // Only an existing regular file is worth the wait for the disk; a new target has no old content
  // to lose.
  if (replace && IsRegularFile(target) && ::fsync(fd_) != 0) {
    FailWithSystemError(diag, kGpxOutputFailure, target, errno);
  }
  const std::string source = DescriptorPath(fd_);
  // Without replacing, the link itself is the test: it fails when the
  // target has appeared meanwhile.
  if (!replace) {
    if (Retrying([&] {
          return ::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW);
        }) == 0) {
      return;
    }
    if (errno == EEXIST) FailExists(diag, target);
    return CommitByCopy(target, replace);  // no /proc, or a refusing file system
  }
  // linkat cannot replace an existing name, so the file first gets a temporary one and rename
  // swaps it in. Another process may take the name between unlink and linkat; EEXIST then leads to
  // a new try.
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    // mkstemp finds a free name; the link then takes it over.
    std::string temporary = TemporaryPattern(target);
    const int placeholder = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (placeholder < 0) FailWithSystemError(diag, kGpxOutputFailure, target, errno);
    ::close(placeholder);
    ::unlink(temporary.c_str());
    if (Retrying([&] {
          return ::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, temporary.c_str(),
                          AT_SYMLINK_FOLLOW);
        }) != 0) {
      if (errno == EEXIST) continue;
      return CommitByCopy(target, replace);
    }
    // Last chance to stop: after the rename the old target is gone.
    if (PendingInterrupt() != 0) {
      ::unlink(temporary.c_str());
      RaiseInterruption();
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
      const int os_error = errno;
      ::unlink(temporary.c_str());
      FailWithSystemError(diag, kGpxOutputFailure, target, os_error);
    }
    return;
  }
  FailWithSystemError(diag, kGpxOutputFailure, target, EEXIST);
}

void ScratchFile::CommitByCopy(const std::string& target, bool replace) {
  Diagnostics& diag = writer_.diag();
  std::string temporary = TemporaryPattern(target);
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) FailWithSystemError(diag, kGpxOutputFailure, target, errno);
  // The temporary name goes with any failure from here on.
  struct Cleanup {
    int fd;
    const std::string& name;
    bool keep = false;
    ~Cleanup() {
      if (fd >= 0) ::close(fd);
      if (!keep) ::unlink(name.c_str());
    }
  } cleanup{fd, temporary};
  // mkostemp creates the file with mode 0600; this gives it the bits of an ordinarily created
  // file.
  if (::fchmod(fd, CreatedMode()) != 0) FailWithSystemError(diag, kGpxOutputFailure, target, errno);
  {
    FileWriter copy(fd, target, diag);
    CopyRange(0, size(), copy);
    // FileWriter does not flush on destruction, so the tail of the copy would be lost without
    // this.
    copy.Flush();
  }
  if (replace && IsRegularFile(target) && ::fsync(fd) != 0) {
    FailWithSystemError(diag, kGpxOutputFailure, target, errno);
  }
  // close can report a delayed write error, so it is checked before the target is touched. Setting
  // cleanup.fd to -1 keeps Cleanup from closing the descriptor twice.
  const int closed = ::close(fd);
  cleanup.fd = -1;
  if (closed != 0 && errno != EINTR) FailWithSystemError(diag, kGpxOutputFailure, target, errno);
  PollInterrupt();
  if (replace) {
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
      FailWithSystemError(diag, kGpxOutputFailure, target, errno);
    }
    cleanup.keep = true;  // the name is the target's now
    return;
  }
  // link fails if the target has appeared meanwhile, where rename would replace it. keep stays
  // false, so Cleanup removes the temporary name and the target's remains.
  if (::link(temporary.c_str(), target.c_str()) != 0) {
    if (errno == EEXIST) FailExists(diag, target);
    FailWithSystemError(diag, kGpxOutputFailure, target, errno);
  }
}

}  // namespace wegplot::gpx
