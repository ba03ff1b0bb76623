// What the harnesses share: the libFuzzer entry points, a check that stops
// the process, and a scratch folder that lives as long as the process. Each
// harness includes this once and defines FuzzInput.
//
//   FuzzCheck(status >= 0, "exit status");   // false -> message, abort()
//   ScratchFolder().path                      // "/tmp/wegplot-fuzz-Ab12Cd"
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace wegplot::fuzz {

// One input, any bytes; a finding ends the process.
void FuzzInput(std::string_view input);

struct Scratch {
  std::string path;
  pid_t owner = 0;  // the process that made it
};

// The scratch folder once it is made, else null. Never destroyed, so the
// exit handler can still use it.
inline Scratch*& MadeScratch() {
  static Scratch* made = nullptr;
  return made;
}

// Removes the scratch folder, but only in the process that made it, not in
// a child forked from that process (which shares it).
inline void RemoveScratch() {
  const Scratch* scratch = MadeScratch();
  if (scratch == nullptr || ::getpid() != scratch->owner) return;
  std::error_code ignored;
  std::filesystem::remove_all(scratch->path, ignored);
}

// A violated check is a finding: libFuzzer keeps the input that caused it.
inline void FuzzCheck(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  RemoveScratch();
  std::abort();
}

// Made on first use, removed at exit.
inline const Scratch& ScratchFolder() {
  Scratch*& made = MadeScratch();
  if (made == nullptr) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "wegplot-fuzz-XXXXXX").string();
    FuzzCheck(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    made = new Scratch{pattern, ::getpid()};
    std::atexit(RemoveScratch);
  }
  return *made;
}

// Makes the scratch folder the current directory while it lives, and goes
// back to the previous one after.
class InScratchFolder {
 public:
  InScratchFolder() : previous_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    FuzzCheck(previous_ >= 0 && ::chdir(ScratchFolder().path.c_str()) == 0, "enter scratch");
  }
  ~InScratchFolder() {
    FuzzCheck(::fchdir(previous_) == 0, "leave scratch");
    ::close(previous_);
  }
  InScratchFolder(const InScratchFolder&) = delete;
  InScratchFolder& operator=(const InScratchFolder&) = delete;

 private:
  int previous_;
};

inline void WriteBytes(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  FuzzCheck(out.good(), "write scratch file");
}

inline std::string ReadBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& name) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(name, ignored));
}

}  // namespace wegplot::fuzz

// Called once before the first input (by libFuzzer and by the replay
// driver): the scratch folder is made here, so the children that the replay
// driver forks share it and the parent removes it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  wegplot::fuzz::ScratchFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  wegplot::fuzz::FuzzInput(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
