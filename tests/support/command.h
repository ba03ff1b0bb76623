// Runs a shell command and collects what it prints on standard output.
//   RunCommand("echo hi") -> {"hi\n", 0}
// ReadToEnd(fd): every byte a pipe yields until its writers are gone.
//   RunWithErrors("echo hi; echo no >&2") -> {0, "hi\n", "no\n"}
#pragma once

#include <sys/mman.h>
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

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// A shell command line, in the current folder; its standard error goes to
// a memory file, so the folder holds only what the programs leave.
inline Outcome RunWithErrors(const std::string& command) {
  const int err = ::memfd_create("err", 0);
  const CommandResult run = RunCommand("(" + command + ") 2>&" + std::to_string(err));
  Outcome outcome{run.status, run.output, {}};
  ::lseek(err, 0, SEEK_SET);
  outcome.err = ReadToEnd(err);
  ::close(err);
  return outcome;
}

}  // namespace wegplot::testing
