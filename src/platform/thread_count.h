// How many threads a run uses: the user's choice in WEGPLOT_THREADS, else
// the processors the process may run on.
//   WEGPLOT_THREADS=2 -> 2;  unset, on 15 processors -> 15
#pragma once

#include <string_view>

#include "platform/workers.h"

namespace wegplot {

// The threads for a run, the caller's own among them: `wanted` when it is a
// whole number from 1 to kMaxThreads, else `processors` (at least 1).
//   ThreadCount("2", 15) -> 2    ThreadCount("", 15) -> 15
//   ThreadCount("0", 4) -> 4     ThreadCount("x", 0) -> 1
int ThreadCount(std::string_view wanted, int processors);
// ThreadCount of WEGPLOT_THREADS (unset reads as "") and the processors this
// process may run on.
int ThreadsForRun();

}  // namespace wegplot
