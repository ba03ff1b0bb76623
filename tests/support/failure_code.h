// The error code a piece of code fails with, or 0 when it does not fail.
//   CodeOf([] { InputFile in("MISSING"); }) -> 53
#pragma once

#include "platform/failure.h"

namespace wegplot::testing {

template <typename Body>
int CodeOf(Body body) {
  try {
    body();
  } catch (const Failure& failure) {
    return failure.code();
  }
  return 0;
}

}  // namespace wegplot::testing
