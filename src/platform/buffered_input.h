// The buffered reading of a file: the data of an open descriptor or of
// bytes in memory as a stream of bytes, read in chunks. Only the reading;
// opening a file by its name is the file's own (platform/input_file.h). A
// failure raises Failure with the error code users know (57 device I/O
// error, ...).
//
//   BufferedInput in(BufferedInput::kReadBack, out.Release());
//   int c = in.Get();            // next byte 0..255, or kEndOfData
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace wegplot {

// Returned by BufferedInput::Get/Peek at the end of the data.
inline constexpr int kEndOfData = -1;
// A Ctrl-Z ends the data of a text file; nothing after it is ever read.
inline constexpr unsigned char kCtrlZ = 26;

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

// A file open for reading: a byte stream whose end is the physical end of
// the file or its first Ctrl-Z, whichever comes first. Once the end has been
// met, every later read meets it again.
class BufferedInput {
 public:
  static constexpr std::size_t kReadChunk = 64 * 1024;

  // The bytes written through `released`, a descriptor open for reading
  // too that a writer gave up (BufferedOutput::Release), read from their
  // start; the file takes it over. The name is never looked up again, so
  // whatever has taken its place meanwhile, these are the bytes written.
  //   OutputFile out("P", nullptr, OutputKind::kOwnFile); out.Write("T");
  //   BufferedInput in(BufferedInput::kReadBack, out.Release());   in.Get() -> 'T'
  struct ReadBack {};
  static constexpr ReadBack kReadBack{};
  BufferedInput(ReadBack, int released, InputBytes form = InputBytes::kAsStored);
  // An open descriptor that the file takes over (and closes). `head` holds
  // bytes already read from it, at most kReadChunk: they are read first, by
  // the same rules, as if they had never left the file. A head of fewer
  // than three bytes may be followed only by the end of the file.
  //   BufferedInput(FromDescriptor{}, 0, "T  N3", InputBytes::kLfLineEnds)
  struct FromDescriptor {};
  BufferedInput(FromDescriptor, int fd, std::string_view head,
                InputBytes form = InputBytes::kAsStored);
  // Bytes already in memory, read by the same rules (no file behind them).
  struct FromMemory {};
  BufferedInput(FromMemory, std::string_view bytes, InputBytes form = InputBytes::kAsStored);
  ~BufferedInput();
  BufferedInput(const BufferedInput&) = delete;
  BufferedInput& operator=(const BufferedInput&) = delete;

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
  // Closes the file; later reads meet the end of the data.
  void Close();

 protected:
  // Takes over `fd`, read from where it stands.
  BufferedInput(int fd, InputBytes form);

  int fd_ = -1;

 private:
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

// A blocked read that a signal cuts short ends in Interruption
// (platform/interrupt_poll.h) once an interrupt is pending.

// Views of a read buffer kept for later in a text of their own, copied
// there in runs: views that follow one another closely in the buffer (a
// line end or a record's separators between them) join one run, which goes
// into the text in one copy. The owner calls Copy before anything can
// refill the buffer (its views go then) and before the text is used.
//   Join(text, "T  a") at 0, Join(text, "T  b") 2 bytes behind it -> 0, 6;
//   Copy(text) -> text "T  a\r\nT  b"
class BufferRun {
 public:
  // The most bytes between two views of one run.
  static constexpr std::size_t kMaxGap = 64;

  // Where `view` will stand in `text` once copied. A view that does not
  // follow the run within kMaxGap bytes first sends the run into `text`
  // and starts another.
  std::size_t Join(std::string& text, std::string_view view) {
    const char* const begin = view.data();
    if (begin_ == nullptr || begin < end_ || static_cast<std::size_t>(begin - end_) > kMaxGap) {
      Copy(text);
      begin_ = end_ = begin;
    }
    end_ = begin + view.size();
    return text.size() + static_cast<std::size_t>(begin - begin_);
  }
  // The run's bytes appended to `text`; the run is empty after.
  void Copy(std::string& text) {
    if (begin_ == end_) return;
    text.append(begin_, static_cast<std::size_t>(end_ - begin_));
    begin_ = end_ = nullptr;
  }
  // Bytes the run adds to its text when copied.
  std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }

 private:
  const char* begin_ = nullptr;
  const char* end_ = nullptr;
};

}  // namespace wegplot
