// The file services: files in the current directory opened by name for one
// purpose each. Every failure raises Failure with the error code users know
// (53 file not found, 61 disk full, 75 path/file access error, ...).
//
//   InputFile in("WEG.DAT");     // missing -> Failure{53}; a directory -> {75}
//   int c = in.Get();            // next byte 0..255, or kEndOfData
//   OutputFile out("WEG.DXF");   // created empty, an earlier one replaced
//   out.Write("0\r\n");          // goes through a 512-byte buffer
//   out.Close();                 // /dev/full -> Failure{61}
#pragma once

#include <cerrno>
#include <cstddef>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace wegplot {

// Returned by InputFile::Get/Peek at the end of the data.
inline constexpr int kEndOfData = -1;
// A Ctrl-Z ends the data of a text file; nothing after it is ever read.
inline constexpr unsigned char kCtrlZ = 26;
// A path under which no file can ever be found or opened (every lookup
// below it fails), for a library's search path that must find nothing.
inline constexpr const char* kNoFilesFolder = "/dev/null";

// Which file a name leads to: its device and inode. Two names with one
// identity are one file (a symbolic or a hard link).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of an open file, or of the file a name leads to (links
// followed); nullopt when there is none.
std::optional<FileIdentity> IdentityOf(int fd);
std::optional<FileIdentity> IdentityOf(const std::string& name);

// Where a name finally leads when its chain of symbolic links ends in
// nothing: WEG.DAT -> "nodir/WEG.DAT" gives "nodir/WEG.DAT"; in "sub", a
// link to "../x" gives "sub/../x"; a name that is no link is itself.
std::string LastLinkTarget(const std::string& name);

// "dir/WEG.DAT" -> "dir"; "WEG.DAT" -> "."; "/WEG.DAT" -> "/".
std::string DirectoryOf(const std::string& name);

// Whether `name` itself (a symbolic link not followed) is the file `file`.
//   NameIsFile("WEGPLOT.$$$", written) -> false once another file took the name
bool NameIsFile(const std::string& name, const FileIdentity& file) noexcept;

// How an output file is made.
//   kInPlace:     created, or cut if it exists, where its name leads (links
//                 followed).
//   kOwnFile:     the same, but never through a symbolic link (a link of
//                 that name fails with 75 and nothing is written anywhere),
//                 and open for reading too, so that InputFile can read its
//                 bytes back.
//   kWhenComplete: an earlier file stays as it is until Close, which puts
//                 the complete new file in its place at once (a rename), so
//                 a failure, an interrupt or even a kill before that leaves
//                 it byte for byte, or leaves no file if there was none.
//                 The new file is written beside the file the name leads
//                 to: a symbolic link stays, and its target is replaced,
//                 with the permission bits it had. It has no name while it
//                 is written; where the folder's file system has no such
//                 files (or no /proc to link one through), it has a name of
//                 its own, the target's name + ".XXXXXX", which a failure
//                 or an interrupt removes and only a kill leaves. A device
//                 or FIFO (/dev/null, /dev/full), and a file whose folder
//                 takes no new file, is written straight, as kInPlace.
enum class OutputKind { kInPlace, kOwnFile, kWhenComplete };

// How the bytes of a file reach its readers.
//   kAsStored:   every byte as it stands in the file.
//   kLfLineEnds: text files of today's systems, before any line or field
//                rule sees them: a LF whose previous byte in the file is not
//                a CR reads as CR LF, and a UTF-8 byte order mark (EF BB BF)
//                that opens the file is passed over. Elsewhere those three
//                bytes stay as they are, and CR LF stays CR LF.
//     "A\nB\r\nC" -> "A\r\nB\r\nC"    "\r\0\n" -> "\r\0\r\n"    "\n\r" -> "\r\n\r"
//     "\xEF\xBB\xBFA\xEF\xBB\xBF" -> "A\xEF\xBB\xBF"
enum class InputBytes { kAsStored, kLfLineEnds };

class OutputFile;

// A file open for reading: a byte stream whose end is the physical end of
// the file or its first Ctrl-Z, whichever comes first. Once the end has been
// met, every later read meets it again.
class InputFile {
 public:
  static constexpr std::size_t kReadChunk = 64 * 1024;

  explicit InputFile(const std::string& name, InputBytes bytes = InputBytes::kAsStored);
  // The bytes `written` wrote, read from their start through the file it
  // has open, which it gives up (written out first; failures as Close).
  // The name is never looked up again, so whatever has taken its place
  // meanwhile, these are the bytes written.
  //   OutputFile out("P", nullptr, OutputKind::kOwnFile); out.Write("T");
  //   InputFile in(InputFile::kReadBack, out);   in.Get() -> 'T'
  struct ReadBack {};
  static constexpr ReadBack kReadBack{};
  InputFile(ReadBack, OutputFile& written, InputBytes form = InputBytes::kAsStored);
  // An open descriptor that the file takes over (and closes). `head` holds
  // bytes already read from it, at most kReadChunk: they are read first, by
  // the same rules, as if they had never left the file. A head of fewer
  // than three bytes may be followed only by the end of the file.
  //   InputFile(FromDescriptor{}, 0, "T  N3", InputBytes::kLfLineEnds)
  struct FromDescriptor {};
  InputFile(FromDescriptor, int fd, std::string_view head, InputBytes form = InputBytes::kAsStored);
  // Bytes already in memory, read by the same rules (no file behind them).
  struct FromMemory {};
  InputFile(FromMemory, std::string_view bytes, InputBytes form = InputBytes::kAsStored);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // The next byte without consuming it, or kEndOfData.
  int Peek() {
    if (pos_ < len_) return buffer_[pos_];
    return PeekSlow();
  }
  // The next byte, consumed, or kEndOfData (nothing is consumed then).
  int Get() {
    if (pos_ < len_) return buffer_[pos_++];
    int c = PeekSlow();
    if (c != kEndOfData) ++pos_;
    return c;
  }
  // Consumes the byte that Peek returned; only valid right after a Peek that
  // did not return kEndOfData.
  void Skip() { ++pos_; }

  // Bytes available in the buffer from the read position on, up to (not
  // including) a Ctrl-Z or the end of what is buffered; refills when empty.
  // An empty view means the end of the data. Lets readers scan in bulk.
  std::string_view Available() {
    if (pos_ == len_ && PeekSlow() == kEndOfData) return {};
    return {reinterpret_cast<const char*>(buffer_.get()) + pos_, len_ - pos_};
  }
  // The same without a refill: only what is buffered now, maybe nothing.
  // For a look ahead that must not move a read (or its failure) earlier.
  std::string_view Buffered() const {
    return {reinterpret_cast<const char*>(buffer_.get()) + pos_, len_ - pos_};
  }
  // Consumes n bytes of what Available() returned.
  void Consume(std::size_t n) { pos_ += n; }

  bool IsOpen() const { return fd_ >= 0; }
  // A read may wait for its data: the file is no regular file (a pipe, a
  // terminal), whose bytes come when a writer sends them.
  bool MayWait() const { return may_wait_; }
  // Which file is open; only while it is.
  FileIdentity identity() const;
  // Closes the file; later reads meet the end of the data.
  void Close();

 private:
  InputFile(int fd, InputBytes form);
  // Refills the buffer when it is used up; kEndOfData once the end is met.
  int PeekSlow();
  // Reads the next chunk of the file into buffer_, cut at a Ctrl-Z and
  // passed through the form; false at the physical end of the file.
  bool ReadChunk();
  // Ends buffer_ at its first Ctrl-Z, if it holds one.
  void CutAtCtrlZ();
  // Gives the chunk just put in buffer_ its form (kLfLineEnds): the byte
  // order mark passed over at the start, lone LFs turned into CR LF.
  void ApplyForm();

  int fd_ = -1;
  bool may_wait_ = false;
  InputBytes form_ = InputBytes::kAsStored;
  // No byte of the file has been read yet (a byte order mark may follow).
  bool at_start_ = true;
  // The last byte read from the file before this chunk, or -1 at its start:
  // a LF at the start of a chunk is judged by it.
  int previous_byte_ = -1;
  // The end of the data has been met: no more reading from the file.
  bool ended_ = false;
  // A Ctrl-Z stands at buffer_[len_]: when the buffer is used up, the end of
  // the data is met without reading further.
  bool ctrl_z_at_len_ = false;
  // The buffer never holds a Ctrl-Z before len_, so the fast paths need no
  // test for it.
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  std::unique_ptr<unsigned char[]> buffer_;
  // kLfLineEnds: where a chunk with lone LFs is rewritten (each LF may
  // become two bytes), then swapped with buffer_.
  std::unique_ptr<unsigned char[]> spare_;
};

// A blocked open, read or write that a signal cuts short ends in
// Interruption (platform/interrupts.h) once an interrupt is pending.

// A file open for writing, created empty (an earlier one is replaced).
// Output goes through a buffer of 512 bytes, written out when it is full and
// when the file is closed, so a full disk shows at the write that fills the
// buffer or at Close.
//
// Handing every 512 bytes to the system on its own costs more than all the
// rest of a large conversion, so the file reserves its disk space ahead
// (1 MiB at a time) and buffers whose space is already reserved wait in a
// larger stage and go to the disk together: the disk cannot refuse them for
// lack of space. Once a reservation fails (a full disk, or a file that
// cannot reserve, such as /dev/full) every buffer goes to the disk on its
// own again, and a full disk shows at the very buffer that finds no room.
// The reservation left over is given back at Close.
class OutputFile {
 public:
  static constexpr std::size_t kBufferSize = 512;
  static constexpr std::size_t kStageSize = 64 * 1024;
  static constexpr std::size_t kReserveChunk = 1024 * 1024;

  // When name resolves to the same file as never_overwrite (same device and
  // inode: a symbolic or a hard link to it), raises kPathFileAccessError
  // before a byte of that file is cut:
  //   WEG.DXF -> WEG.DAT: OutputFile("WEG.DXF", "WEG.DAT") -> Failure{75}
  explicit OutputFile(const std::string& name, const char* never_overwrite = nullptr,
                      OutputKind kind = OutputKind::kInPlace);
  // The same with the file never to overwrite known by its identity (an
  // input read through a descriptor, standard input included); none: any.
  OutputFile(const std::string& name, std::optional<FileIdentity> never_overwrite,
             OutputKind kind);
  // A new file without a name in `folder` (O_TMPFILE), readable as well
  // (InputFile::kReadBack); where the file system has none, a hidden file
  // of a unique name (".wegplot-XXXXXX") whose name is removed at once.
  // Either way nothing of it is left once it is closed.
  struct Unnamed {};
  OutputFile(Unnamed, const std::string& folder);
  // Writes out what is buffered (ignoring failures) and closes; a
  // kWhenComplete file not yet closed is dropped instead, and the earlier
  // file stays.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(std::string_view bytes) {
    // Both bounds spelled out, so the compiler sees the copy stays inside.
    if (bytes.size() < kBufferSize && used_ < kBufferSize - bytes.size()) {
      if (!bytes.empty()) std::memcpy(window_ + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
      return;
    }
    WriteSlow(bytes);
  }
  void Put(char c) {
    window_[used_++] = c;
    if (used_ == kBufferSize) Flush();
  }

  // For a writer that puts an item of fewer than kBufferSize bytes together
  // in place: where its bytes may go, straight into the buffer while it is a
  // window of the stage, else null (then Write them). Wrote(n) takes n of
  // them there exactly as Write would take them; anything else done to the
  // file in between drops them.
  //   char* at = file.Room(); memcpy(at, "0\r\n", 3); file.Wrote(3);
  // ENSURES: a non-null Room() has kBufferSize bytes writable behind it
  // (the window lies inside the stage, which has kBufferSize to spare).
  char* Room() {
    assert(WindowInStage());
    return window_ != buffer_ ? window_ + used_ : nullptr;
  }
  // REQUIRES: size < kBufferSize, and the last Room() gave a place (so the
  // window is still in the stage).
  void Wrote(std::size_t size) {
    assert(size < kBufferSize && window_ != buffer_ && WindowInStage());
    if (used_ + size < kBufferSize) {
      used_ += size;
      return;
    }
    WroteSlow(size);
  }

  bool IsOpen() const { return fd_ >= 0; }
  // Which file is open; only while it is.
  FileIdentity identity() const;
  // Writes out the buffer and closes; a failure raises, and the file is
  // closed all the same. A kWhenComplete file then takes the place of the
  // earlier one; an interrupt pending by then (Interruption) or a failure
  // drops it, and the earlier file stays.
  void Close();

 private:
  friend class InputFile;
  // Opens name where it leads, as kInPlace or kOwnFile.
  void OpenInPlace(const std::string& name, const std::optional<FileIdentity>& never_overwrite,
                   OutputKind kind);
  // Sets up a kWhenComplete file; false when it is to be written straight.
  bool OpenReplacement(const std::string& name,
                       const std::optional<FileIdentity>& never_overwrite);
  // Writes out what is buffered, the unused reservation given back, and
  // gives up the descriptor without closing it.
  int Release();
  // Puts a complete kWhenComplete file in its target's place.
  void Commit();
  // Drops an unfinished kWhenComplete file.
  void Discard() noexcept;

  // Writes out the buffer; a disk that takes fewer bytes raises 61.
  void Flush();
  // Writes out and empties the buffer; returns 0 or the error code.
  int WriteOut();
  // Writes out the stage; returns 0 or the error code.
  int WriteStage();
  // Everything out, the unused reservation given back; 0 or the error code.
  int Finish();
  // The buffer is buffer_, or a window of kBufferSize bytes inside the
  // stage with kBufferSize more behind it.
  bool WindowInStage() const {
    return window_ == buffer_ ||
           (stage_ && window_ >= stage_.get() && window_ + kBufferSize <= stage_.get() + kStageSize &&
            used_ < kBufferSize);
  }
  // Fills the buffer, writing it out each time it is full.
  void WriteSlow(std::string_view bytes);
  // An item in place that fills the window: the window goes out, and the
  // item's rest moves when the next buffer is elsewhere.
  void WroteSlow(std::size_t size);

  int fd_ = -1;
  // kWhenComplete: the path the finished file is renamed to (the end of
  // the name's links), and the name it has while written, empty when it
  // has none; both empty when it is written straight.
  std::string target_;
  std::string temporary_;
  bool replaces_ = false;
  // Reservations stay within the file-size limit (RLIMIT_FSIZE), so the
  // write that passes it is the one that fails, as on a full disk.
  std::int64_t size_limit_ = 0;
  std::size_t used_ = 0;
  // The 512-byte buffer: buffer_, or while space is reserved, the stage's
  // next kBufferSize bytes (stage_ + staged_), so that a full buffer is
  // staged where it stands, without a copy. The stage has kBufferSize bytes
  // to spare past its end, so an item that fills a window may be copied whole.
  char* window_ = buffer_;
  char buffer_[kBufferSize];
  // Bytes handed to the system, and the end of the space reserved for the
  // file; reserving stops for good at the first failure.
  std::int64_t written_ = 0;
  std::int64_t reserved_ = 0;
  bool reserving_ = true;
  std::size_t staged_ = 0;
  std::unique_ptr<char[]> stage_;
};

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

// Opens the named file for reading as InputFile does, with its failures
// (53, 76, 75 for a directory, ...); the caller owns the descriptor.
int OpenForReading(const std::string& name);

// Deletes the named file: 53 when it does not exist, 75 when it may not be
// deleted. With `only`, a name that leads to another file is left as it is.
void DeleteFile(const std::string& name, const FileIdentity* only = nullptr);

// The error code for an OS error number met by one kind of operation:
// (ENOSPC, kWrite) -> 61, (ENOENT, kOpenRead) -> 53, (ENOENT, kCreate) -> 76,
// (EIO, kWrite) -> 25, (EIO, kRead) -> 57, an unknown number -> 57.
enum class FileOperation { kOpenRead, kCreate, kRead, kWrite, kClose, kDelete };
int ErrorCodeForErrno(int os_error, FileOperation operation);

}  // namespace wegplot
