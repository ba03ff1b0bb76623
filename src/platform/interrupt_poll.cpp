/*
 * Defines the signal note and keeps PollInterrupt's throw out of line.
 */
#include "platform/interrupt_poll.h"

namespace wegplot {

namespace detail {
volatile std::sig_atomic_t pending_signal = 0;
}  // namespace detail

void RaiseInterruption() { throw Interruption(PendingInterrupt()); }

}  // namespace wegplot
