// The files gpx2weg builds its output in. A scratch file has no name while
// it is written, so a failure, or even a kill, leaves nothing behind; it
// gets the output's name only when complete, through a temporary name in
// the same folder and a rename.
//
//   ScratchFile work(".", "WEG.DAT", diag);   // nothing visible in "."
//   work.WriteLine("T  N36 12.000 W115 18.000 -");
//   work.CommitAs("WEG.DAT", false);          // WEG.DAT appears, complete
//   work.CommitAs("WEG.DAT", false);          // exists -> Fail(kGpxOutputExists)
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "gpx/diagnostics.h"

namespace wegplot::gpx {

inline constexpr std::size_t kWriteChunk = 64 * 1024;

// Buffered writing to a descriptor it does not own. A failure raises
// kGpxOutputFailure with "NAME: <the system's reason>".
class FileWriter {
 public:
  FileWriter(int fd, std::string shown_name, Diagnostics& diag);
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  void Write(std::string_view bytes);
  void WriteLine(std::string_view line) {
    if (line.size() + kLineEnd.size() > kWriteChunk - used_) return WriteLineOut(line);
    std::memcpy(buffer_.get() + used_, line.data(), line.size());
    std::memcpy(buffer_.get() + used_ + line.size(), kLineEnd.data(), kLineEnd.size());
    used_ += line.size() + kLineEnd.size();
  }
  void Flush();
  // Bytes written so far, those still buffered included.
  std::uint64_t size() const { return flushed_ + used_; }
  const std::string& shown_name() const { return shown_name_; }
  Diagnostics& diag() { return diag_; }

 private:
  static constexpr std::string_view kLineEnd = "\r\n";

  void WriteLineOut(std::string_view line);
  void WriteOut(const char* bytes, std::size_t size);

  int fd_;
  std::string shown_name_;
  Diagnostics& diag_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::uint64_t flushed_ = 0;
};

class ScratchFile {
 public:
  // kUnnamed: a file created without a name (O_TMPFILE) where the file
  // system can, else one whose name is removed at once. kNameRemoved always
  // takes the second way (the one some file systems force; for tests).
  enum class Kind { kUnnamed, kNameRemoved };

  // A new empty file in `folder`; messages name it `shown_name`.
  ScratchFile(const std::string& folder, const std::string& shown_name, Diagnostics& diag,
              Kind kind = Kind::kUnnamed);
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  FileWriter& writer() { return writer_; }
  void Write(std::string_view bytes) { writer_.Write(bytes); }
  void WriteLine(std::string_view line) { writer_.WriteLine(line); }
  std::uint64_t size() const { return writer_.size(); }

  // Appends bytes [begin, end) of this file to `to`.
  void CopyRange(std::uint64_t begin, std::uint64_t end, FileWriter& to);

  // A descriptor of its own for reading the whole file, at its start; the
  // caller closes it. The file lives on through it once this one is gone.
  int DescriptorForReading();

  // Makes this file `target`, which must lie in the folder given at
  // creation. An existing target is replaced only when `replace`: otherwise
  // Fail(kGpxOutputExists) and the target stays as it was. A file about to
  // be replaced is first made safe on disk, so a crash leaves the old or the
  // new one, never a part. On any failure no temporary name is left.
  void CommitAs(const std::string& target, bool replace);

 private:
  struct Opened {
    int fd;
    bool linkable;  // created without a name: may be linked into place
  };
  static Opened Open(const std::string& folder, const std::string& shown_name, Diagnostics& diag,
                     Kind kind);
  ScratchFile(Opened opened, const std::string& shown_name, Diagnostics& diag);
  // Commit through a named copy, for files that cannot be linked.
  void CommitByCopy(const std::string& target, bool replace);

  int fd_;
  bool linkable_;
  FileWriter writer_;
};

// "dir/WEG.DAT" -> "dir"; "WEG.DAT" -> "."; "/WEG.DAT" -> "/".
std::string FolderOf(const std::string& path);

// True when `path` names anything, a dangling link included.
bool PathExists(const std::string& path);

}  // namespace wegplot::gpx
