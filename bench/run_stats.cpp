// A library to preload into a program: it counts the calls of every form of
// the global operator new and, when the program ends normally, writes that
// count and the program's peak resident memory in KiB (VmHWM) to the file
// named by WEGPLOT_RUN_STATS (nothing when it is unset).
//
//   LD_PRELOAD=build/librun_stats.so WEGPLOT_RUN_STATS=stats.txt wegplot
//   -> stats.txt holds "1402 3108\n"
//
// The peak is the program's own: a parent's memory does not count, as it does
// in the rusage of a child forked from a large process. The counter is the
// library's own global: a preloaded library has no other place to keep it,
// and the program under test must not know of it.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

std::atomic<unsigned long long> new_calls{0};

void* Allocate(std::size_t size) {
  new_calls.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  new_calls.fetch_add(1, std::memory_order_relaxed);
  const std::size_t align = static_cast<std::size_t>(alignment);
  // aligned_alloc wants a size that is a multiple of the alignment.
  return std::aligned_alloc(align, (size + align - 1) / align * align);
}

void* OrThrow(void* p) {
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

// VmHWM of /proc/self/status in KiB; -1 when it cannot be read.
long PeakResidentKib() {
  char status[8192];
  const int fd = ::open("/proc/self/status", O_RDONLY);
  if (fd < 0) return -1;
  const ssize_t length = ::read(fd, status, sizeof status - 1);
  ::close(fd);
  if (length <= 0) return -1;
  status[length] = '\0';
  const char* line = std::strstr(status, "VmHWM:");
  return line ? std::strtol(line + std::strlen("VmHWM:"), nullptr, 10) : -1;
}

// Runs in the dynamic linker's exit handling, after the program's own static
// destructors, so their allocations are counted too.
__attribute__((destructor)) void WriteStats() {
  const char* name = std::getenv("WEGPLOT_RUN_STATS");
  if (name == nullptr) return;
  char text[64];
  const int length =
      std::snprintf(text, sizeof text, "%llu %ld\n", new_calls.load(), PeakResidentKib());
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  if (::write(fd, text, static_cast<std::size_t>(length)) != length) {
    ::unlink(name);  // no figures rather than wrong ones
  }
  ::close(fd);
}

}  // namespace

// GCC takes the free of a pointer from these operator new for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) { return OrThrow(Allocate(size)); }
void* operator new[](std::size_t size) { return OrThrow(Allocate(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return OrThrow(AllocateAligned(size, alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return OrThrow(AllocateAligned(size, alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
