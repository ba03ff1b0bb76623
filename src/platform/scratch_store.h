// A store of bytes on disk for one phase of the run: a file without a name
// in a given folder (removed by the system when closed, whatever ends the
// run), written in order, then read back from its start as often as needed.
// Memory stays at its two buffers, however much it holds.
//
//   ScratchStore store(".");      // nothing visible in "."
//   store.Append("abc", 3);
//   store.Rewind();               // reading starts at byte 0
//   char b[3]; store.Read(b, 3);  // -> 3, "abc"; then Read(b, 1) -> 0
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace wegplot {

class ScratchStore {
 public:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  // Fails as creating a file does (76 no such folder, 75 no access, ...).
  explicit ScratchStore(const std::string& folder);
  ~ScratchStore();
  ScratchStore(const ScratchStore&) = delete;
  ScratchStore& operator=(const ScratchStore&) = delete;

  // Appends; only before the first Rewind. A full disk raises 61.
  void Append(const void* bytes, std::size_t size) {
    if (size <= kBufferSize - used_) {
      CopyIn(bytes, size);
      return;
    }
    AppendSlow(bytes, size);
  }
  // Everything appended goes to the disk; reading starts at byte 0.
  void Rewind();
  // Up to `size` bytes into `bytes`; fewer only at the end of what was
  // appended.
  std::size_t Read(void* bytes, std::size_t size);
  // The next bytes, as many as the buffer holds (at most kBufferSize);
  // empty at the end. Valid until the next read.
  //   after Append("abc", 3), Rewind(): ReadSome() -> "abc", then ""
  std::string_view ReadSome();

 private:
  // Refills an emptied buffer; false at the end.
  bool Fill();
  void CopyIn(const void* bytes, std::size_t size);
  void AppendSlow(const void* bytes, std::size_t size);
  void Flush();

  int fd_ = -1;
  bool reading_ = false;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;     // appending: bytes buffered; reading: bytes in buffer
  std::size_t taken_ = 0;    // reading: bytes of the buffer already read
  std::int64_t written_ = 0;  // bytes on the disk
  std::int64_t read_at_ = 0;  // reading: the disk offset of the next fill
};

}  // namespace wegplot
