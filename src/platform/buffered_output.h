// The buffered writing of a file: bytes put together in a 512-byte buffer
// and handed to the system a buffer or a stage of buffers at a time. Only
// the writing; where a file is opened and how it replaces an earlier one is
// the file's own (platform/output_file.h). A failure raises Failure with the
// error code users know (61 disk full, 25 device fault, ...).
//
//   out.Write("0\r\n");          // goes through a 512-byte buffer
//   out.Close();                 // /dev/full -> Failure{61}
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace wegplot {

// A write that a signal cuts short ends in Interruption
// (platform/interrupt_poll.h) once an interrupt is pending.

// A descriptor written through a buffer of 512 bytes, written out when it
// is full and when the file is closed, so a full disk shows at the write
// that fills the buffer or at Close.
//
// Handing every 512 bytes to the system on its own costs more than all the
// rest of a large conversion, so the file reserves its disk space ahead
// (1 MiB at a time) and buffers whose space is already reserved wait in a
// larger stage and go to the disk together: the disk cannot refuse them for
// lack of space. Once a reservation fails (a full disk, or a file that
// cannot reserve, such as /dev/full) every buffer goes to the disk on its
// own again, and a full disk shows at the very buffer that finds no room.
// The reservation left over is given back at Close.
class BufferedOutput {
 public:
  static constexpr std::size_t kBufferSize = 512;
  static constexpr std::size_t kStageSize = 64 * 1024;
  static constexpr std::size_t kReserveChunk = 1024 * 1024;

  // Takes over `fd`, open for writing at the start of an empty file (or a
  // device), and closes it in the end.
  //   BufferedOutput out(::open("x", O_WRONLY | O_CREAT | O_TRUNC, 0666));
  explicit BufferedOutput(int fd);
  // Writes out what is buffered (ignoring failures) and closes.
  virtual ~BufferedOutput();
  BufferedOutput(const BufferedOutput&) = delete;
  BufferedOutput& operator=(const BufferedOutput&) = delete;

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
  // Writes out the buffer and closes; a failure raises, and the file is
  // closed all the same.
  virtual void Close();
  // Writes out what is buffered, the unused reservation given back, and
  // gives up the descriptor without closing it, for reading the bytes back
  // (BufferedInput::kReadBack); a failure raises as at Close, the descriptor
  // closed.
  int Release();

 protected:
  // No descriptor yet: the file that derives opens one into fd_.
  BufferedOutput();
  // Raises the result of a write: Interruption or the failure of the code.
  [[noreturn]] static void RaiseWriteResult(int code);
  // Everything out, the unused reservation given back; 0 or the error code.
  int Finish();

  int fd_ = -1;

 private:
  // Writes out the buffer; a disk that takes fewer bytes raises 61.
  void Flush();
  // Writes out and empties the buffer; returns 0 or the error code.
  int WriteOut();
  // Writes out the stage; returns 0 or the error code.
  int WriteStage();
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

}  // namespace wegplot
