/*
 * Turns the environment setting and the processor affinity mask into a thread count between 1 and
 * kMaxThreads.
 */
#include "platform/thread_count.h"

#include <sched.h>

#include <charconv>
#include <cstdlib>

namespace wegplot {

int ThreadCount(std::string_view wanted, int processors) {
  int count = 0;
  const char* const end = wanted.data() + wanted.size();
  const auto [stop, error] = std::from_chars(wanted.data(), end, count);
  // The whole text must parse: "2x" stops before the end, and "257" is over the limit, so both
  // fall back to processors.
  if (error == std::errc{} && stop == end && count >= 1 && count <= kMaxThreads) return count;
  if (processors < 1) return 1;
  return processors < kMaxThreads ? processors : kMaxThreads;
}

int ThreadsForRun() {
  const char* const wanted = std::getenv("WEGPLOT_THREADS");
  cpu_set_t set;
  CPU_ZERO(&set);
  const int processors = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  return ThreadCount(wanted != nullptr ? wanted : "", processors);
}

}  // namespace wegplot
