// Runs code in a child process whose standard streams are a new
// pseudo-terminal of the given window size, and collects every byte the
// child sends to it until the terminal closes.
//   RunOnPseudoTerminal(25, 80, [] { ::write(1, "hi", 2); })
//     -> {"hi", a wait status of exit 0}
// An observer, when given, sees the child and the bytes so far after each
// read, to act during the run (send it a signal, say).
#pragma once

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace wegplot::testing {

struct PseudoTerminalRun {
  bool started = false;  // the pseudo-terminal and the child were made
  std::string stream;    // every byte the child sent
  int wait_status = 0;   // as waitpid gives it
  // The exit status; -1 when the child did not exit normally.
  int exit_status() const { return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1; }
};

// Observes nothing.
struct NoObserver {
  void operator()(pid_t, const std::string&) const {}
};

// child runs in the new process and should not return (exec, or _exit);
// if it does, the process exits with 0. observe(pid, stream) runs in this
// process after each read.
template <typename Child, typename Observer = NoObserver>
PseudoTerminalRun RunOnPseudoTerminal(unsigned short rows, unsigned short columns, Child child,
                                      Observer observe = {}) {
  winsize size{};
  size.ws_row = rows;
  size.ws_col = columns;
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  PseudoTerminalRun run;
  if (pid < 0) return run;
  if (pid == 0) {
    child();
    ::_exit(0);
  }
  run.started = true;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n > 0) {
      run.stream.append(buffer, static_cast<std::size_t>(n));
      observe(pid, run.stream);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EOF, or EIO once the child has closed the terminal
    }
  }
  ::waitpid(pid, &run.wait_status, 0);
  ::close(master);
  return run;
}

}  // namespace wegplot::testing
