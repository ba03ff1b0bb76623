#include "platform/interrupt_poll.h"

#include <gtest/gtest.h>

namespace wegplot {
namespace {

// The note is set by hand here, as a handler would set it, and cleared
// again so that no later case sees it.
TEST(InterruptPoll, APollThrowsTheNotedSignalAndNothingWhileNoneIs) {
  ASSERT_EQ(PendingInterrupt(), 0);
  EXPECT_NO_THROW(PollInterrupt());
  for (const int signal_number : kInterruptSignals) {
    detail::pending_signal = signal_number;
    try {
      PollInterrupt();
      ADD_FAILURE() << "no Interruption for " << signal_number;
    } catch (const Interruption& interruption) {
      EXPECT_EQ(interruption.signal_number(), signal_number);
    }
    EXPECT_EQ(PendingInterrupt(), signal_number) << "a poll leaves the note as it is";
  }
  detail::pending_signal = 0;
  EXPECT_NO_THROW(PollInterrupt());
}

}  // namespace
}  // namespace wegplot
