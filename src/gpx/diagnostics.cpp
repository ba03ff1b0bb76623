#include "gpx/diagnostics.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/failure.h"

namespace wegplot::gpx {

void Warn(Diagnostics& diag, std::string_view text) {
  std::string line;
  line.reserve(diag.program.size() + text.size() + 3);
  line.append(diag.program).append(": ").append(text).push_back('\n');
  std::string_view rest = line;
  // A closed or full standard error cannot be told about itself: what does
  // not go out is dropped.
  while (!rest.empty()) {
    const ssize_t n = ::write(diag.fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

void Fail(Diagnostics& diag, int code, std::string text) {
  diag.failure_text = std::move(text);
  Raise(code);
}

void FailWithSystemError(Diagnostics& diag, int code, std::string_view name, int os_error) {
  std::string text(name);
  text.append(": ").append(std::strerror(os_error));
  Fail(diag, code, std::move(text));
}

}  // namespace wegplot::gpx
