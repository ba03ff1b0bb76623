#include "platform/ordered_pipeline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/failure.h"
#include "support/failure_code.h"

namespace wegplot {
namespace {

// Numbers read in order into jobs of a few; a worker squares them, or fails
// with the code a number asks for; the drain keeps the squares in order and
// fails at the first failed number.
struct Job {
  std::vector<std::int64_t> numbers;
  std::vector<std::int64_t> squares;
  std::vector<int> failures;
  bool Empty() const { return numbers.empty(); }
  void Clear() {
    numbers.clear();
    squares.clear();
    failures.clear();
  }
};

constexpr std::size_t kJobNumbers = 7;

// Runs `count` numbers through the pipeline: numbers at `failing` fail on
// a worker with code 6, the reading fails with 62 before number
// `read_failure` (when it is below count). Gives the code the run ended
// with (0: none) and fills `drained`.
int RunNumbers(int workers, std::int64_t count, const std::vector<std::int64_t>& failing,
               std::int64_t read_failure, std::vector<std::int64_t>& drained) {
  std::int64_t next = 0;
  OrderedPipeline<Job> pipeline(
      workers,
      [&](Job& job, std::size_t) {
        for (const std::int64_t n : job.numbers) {
          bool fails = false;
          for (const std::int64_t f : failing) fails = fails || f == n;
          job.squares.push_back(n * n);
          job.failures.push_back(fails ? kOverflow : 0);
        }
      },
      [&](Job& job) {
        for (std::size_t i = 0; i < job.numbers.size(); ++i) {
          if (job.failures[i] != 0) Raise(job.failures[i]);
          drained.push_back(job.squares[i]);
        }
      });
  return testing::CodeOf([&] {
    pipeline.Run(
        [&] {
          if (next == read_failure) Raise(kInputPastEndOfFile);
          pipeline.Filling().numbers.push_back(next++);
          if (pipeline.Filling().numbers.size() == kJobNumbers) pipeline.Submit();
        },
        [&] { return next == count; });
  });
}

// Whatever the thread count, every job is drained in the order it was
// filled, a job left half full at the end included; and the first failure
// in file order ends the run, whether a worker's or the reading's, with
// everything before it drained and nothing after.
TEST(OrderedPipeline, DrainsInFileOrderAndEndsAtTheFirstFailureInFileOrder) {
  const std::int64_t count = 1000;  // many more jobs than slots
  struct Case {
    const char* name;
    std::vector<std::int64_t> failing;
    std::int64_t read_failure;
    int code;
    std::int64_t drained;  // numbers drained before the end
  } cases[] = {
      {"no failure", {}, count, 0, count},
      {"a worker's failure", {600, 300}, count, kOverflow, 300},
      {"the reading's failure after a worker's", {300}, 500, kOverflow, 300},
      {"a worker's failure after the reading's", {700}, 500, kInputPastEndOfFile, 500},
      {"the reading's failure in the first job", {}, 3, kInputPastEndOfFile, 3},
  };
  for (const int workers : {0, 1, 3, 8}) {
    for (const Case& c : cases) {
      std::vector<std::int64_t> drained;
      EXPECT_EQ(RunNumbers(workers, count, c.failing, c.read_failure, drained), c.code)
          << c.name << ", " << workers << " workers";
      ASSERT_EQ(static_cast<std::int64_t>(drained.size()), c.drained)
          << c.name << ", " << workers << " workers";
      for (std::int64_t n = 0; n < c.drained; ++n) ASSERT_EQ(drained[n], n * n) << c.name;
    }
  }
}

}  // namespace
}  // namespace wegplot
