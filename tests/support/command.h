// Runs a shell command and collects what it prints on standard output.
//   RunCommand("echo hi") -> {"hi\n", 0}
// ReadToEnd(fd): every byte a pipe yields until its writers are gone.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace wegplot::testing {

struct CommandResult {
  std::string output;
  int status = -1;  // the exit status; -1 when it did not exit normally
};

inline CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
    result.output.append(buffer, n);
  }
  const int wait_status = ::pclose(pipe);
  if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
  return result;
}

inline std::string ReadToEnd(int fd) {
  std::string bytes;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

}  // namespace wegplot::testing
