/*
 * Sends two warnings through a pipe to pin down their exact form, then checks that both ways of
 * failing raise the code given and leave their text in the Diagnostics object.
 */
#include "gpx/diagnostics.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/failure_code.h"

namespace wegplot::gpx {
namespace {

std::string Drain(int fd) {
  std::string text;
  char buffer[256];
  // Ends at end of file or on an error, so the caller must close the write end first; with it
  // open, read would wait for ever.
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  return text;
}

TEST(Diagnostics, WarningsCarryTheProgramNameAndFailuresTheirText) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  Diagnostics diag;
  diag.fd = pipe_fds[1];
  Warn(diag, "ride.gpx:12: trkpt skipped: lat is missing");
  Warn(diag, "second");
  ::close(pipe_fds[1]);
  EXPECT_EQ(Drain(pipe_fds[0]),
            "gpx2weg: ride.gpx:12: trkpt skipped: lat is missing\ngpx2weg: second\n");
  ::close(pipe_fds[0]);

  EXPECT_EQ(testing::CodeOf([&] { Fail(diag, kGpxMalformed, "a.gpx:1:2: syntax error"); }),
            kGpxMalformed);
  EXPECT_EQ(diag.failure_text, "a.gpx:1:2: syntax error");
  EXPECT_EQ(testing::CodeOf(
                [&] { FailWithSystemError(diag, kGpxInputFailure, "x.gpx", ENOENT); }),
            kGpxInputFailure);
  EXPECT_EQ(diag.failure_text, "x.gpx: No such file or directory");
}

}  // namespace
}  // namespace wegplot::gpx
