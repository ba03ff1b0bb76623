/*
 * Checks that a thread count given as text is used only when wholly valid, the processor count
 * standing in otherwise.
 */
#include "platform/thread_count.h"

#include <gtest/gtest.h>

namespace wegplot {
namespace {

TEST(ThreadCount, TakesAWholeNumberInRangeElseTheProcessors) {
  struct Case {
    const char* wanted;
    int processors;
    int threads;
  } cases[] = {
      {"1", 15, 1},  {"2", 15, 2},    {"256", 2, 256}, {"", 15, 15},  {"0", 4, 4},
      {"257", 4, 4}, {"-2", 4, 4},    {"2x", 4, 4},    {" 2", 4, 4},  {"x", 0, 1},
      {"", 1000, kMaxThreads},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ThreadCount(c.wanted, c.processors), c.threads) << c.wanted << " " << c.processors;
  }
  // Takes no inputs the test could fix, so just the lower bound is checked.
  EXPECT_GE(ThreadsForRun(), 1);
}

}  // namespace
}  // namespace wegplot
