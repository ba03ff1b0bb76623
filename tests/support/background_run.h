// A program run in the background by /bin/sh, watched and signalled by the
// test: its wait status, its output (standard output and error together),
// a stop at a chosen moment, and the files it has open.
//   BackgroundRun run("exec " WEGPLOT_BINARY);
//   StopWhen(run.pid(), [] { return fs::exists("WEGPLOT.$$$"); });
//   ::kill(run.pid(), SIGINT); ::kill(run.pid(), SIGCONT);
//   EndedBy(run.Wait(), SIGINT) -> true
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace wegplot::testing {

// Waits, in steps of a millisecond for at most ten seconds, until done().
inline bool WaitUntil(const std::function<bool()>& done) {
  for (int step = 0; step < 10000; ++step) {
    if (done()) return true;
    ::usleep(1000);
  }
  return done();
}

inline bool EndedBy(int wait_status, int signal_number) {
  return WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == signal_number;
}

inline bool ExitedWith(int wait_status, int status) {
  return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == status;
}

// In a child before exec: a mount namespace of its own in which the
// process's /proc/self/fd is an empty folder, so that no unnamed file can be
// linked to a name through it and the programs fall back to named temporary
// files. The rest of /proc stays (the sanitizers read it). The process id
// stays the same through exec. Needs root; false when refused.
inline bool HideDescriptorLinks() {
  return ::unshare(CLONE_NEWNS) == 0 &&
         ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("none", "/proc/self/fd", "tmpfs", 0, "size=4k") == 0 &&
         ::access("/proc/self/fd/0", F_OK) != 0;
}

// In a child: at most `processes` processes (threads count) for its user,
// as ulimit -u sets it, so that the threads it asks for beyond them are
// refused with EAGAIN. Root is never limited, so a child of root becomes
// the user nobody first (its folder must let nobody in). False when refused.
inline constexpr uid_t kNobody = 65534;
inline bool LimitProcesses(rlim_t processes) {
  if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
                           ::setresuid(kNobody, kNobody, kNobody) != 0)) {
    return false;
  }
  const rlimit limit{processes, processes};
  return ::setrlimit(RLIMIT_NPROC, &limit) == 0;
}

// The binary run by /bin/sh in the current directory, with stdin from
// /dev/null and its output collected through a pipe. before_exec runs in
// the child first; if it returns false, the child exits with 126.
class BackgroundRun {
 public:
  explicit BackgroundRun(const std::string& shell_command,
                         const std::function<bool()>& before_exec = {}) {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::dup2(out[1], 2);
      ::close(out[0]);
      ::close(out[1]);
      if (before_exec && !before_exec()) ::_exit(126);
      ::execl("/bin/sh", "sh", "-c", shell_command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    out_ = out[0];
  }
  ~BackgroundRun() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &wait_status_, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  pid_t pid() const { return pid_; }
  // The wait status, once the run has ended (a run still going after ten
  // seconds is killed: SIGKILL), and all its output. The output is read
  // afterwards: what the programs print is far smaller than a pipe holds.
  int Wait() {
    if (!WaitUntil([&] { return ::waitpid(pid_, &wait_status_, WNOHANG) == pid_; })) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &wait_status_, 0);
    }
    ended_ = true;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(out_, buffer, sizeof buffer)) != 0) {
      if (n > 0) output_.append(buffer, static_cast<std::size_t>(n));
      if (n < 0 && errno != EINTR) break;
    }
    return wait_status_;
  }
  const std::string& output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool ended_ = false;
  int wait_status_ = 0;
  std::string output_;
};

// Stops the child (SIGSTOP) at a moment when ready() holds, letting it run on
// in short steps until then; false when it ended first. The wait leaves the
// child's end to be collected later.
inline bool StopWhen(pid_t child, const std::function<bool()>& ready) {
  for (int attempt = 0; attempt < 20000; ++attempt) {
    ::kill(child, SIGSTOP);
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(child), &info, WSTOPPED | WEXITED | WNOWAIT) != 0 ||
        info.si_code != CLD_STOPPED) {
      return false;
    }
    if (ready()) return true;
    ::kill(child, SIGCONT);
    ::usleep(1000);
  }
  return false;
}

// Starts the run (as BackgroundRun does) and stops it when ready(pid)
// holds. A run that ends before it is caught (a loaded machine can hide a
// short moment) is collected, reset() puts the folder back as it was, and
// the run starts again, kStopTries times at most. False when every start
// ended first; `run` is then the last one, ended.
inline constexpr int kStopTries = 3;
inline bool StartStoppedWhen(std::optional<BackgroundRun>& run, const std::string& shell_command,
                             const std::function<bool()>& before_exec,
                             const std::function<bool(pid_t)>& ready,
                             const std::function<void()>& reset) {
  for (int attempt = 1;; ++attempt) {
    run.emplace(shell_command, before_exec);
    const pid_t pid = run->pid();
    if (StopWhen(pid, [&] { return ready(pid); })) return true;
    if (attempt == kStopTries) return false;
    run->Wait();
    reset();
  }
}

// Whether the process has the file `name` of the current directory open.
inline bool HasFileOpen(pid_t process, const std::string& name) {
  char here[PATH_MAX];
  if (::getcwd(here, sizeof here) == nullptr) return false;
  const std::string wanted = std::string(here) + "/" + name;
  const std::string fds = "/proc/" + std::to_string(process) + "/fd";
  DIR* dir = ::opendir(fds.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(dir)) {
    char target[PATH_MAX];
    const ssize_t length =
        ::readlink((fds + "/" + entry->d_name).c_str(), target, sizeof target - 1);
    if (length > 0 && std::string(target, static_cast<std::size_t>(length)) == wanted) found = true;
  }
  ::closedir(dir);
  return found;
}

// Whether the process's main thread is waiting in a write(2) to descriptor
// `fd`, as a write to a stopped terminal waits.
inline bool BlockedWriting(pid_t process, int fd) {
  const std::string path = "/proc/" + std::to_string(process) + "/syscall";
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  char text[128] = {};
  const ssize_t length = ::read(file, text, sizeof text - 1);
  ::close(file);
  if (length <= 0) return false;
  // "<number> <first argument> ...": write is 1 on x86-64, 64 on arm64.
  long number = -1;
  unsigned long first = 0;
  if (std::sscanf(text, "%ld 0x%lx", &number, &first) != 2) return false;
#if defined(__x86_64__)
  constexpr long kWrite = 1;
#else
  constexpr long kWrite = 64;
#endif
  return number == kWrite && first == static_cast<unsigned long>(fd);
}

// Whether the process has a file open that has no name (one made with
// O_TMPFILE) in the current directory, with bytes in it: it is writing a
// file it has not yet put in place.
inline bool WritesUnnamedFile(pid_t process) {
  char here[PATH_MAX];
  if (::getcwd(here, sizeof here) == nullptr) return false;
  const std::string prefix = std::string(here) + "/#";
  const std::string fds = "/proc/" + std::to_string(process) + "/fd";
  DIR* dir = ::opendir(fds.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string fd = fds + "/" + entry->d_name;
    char target[PATH_MAX];
    const ssize_t length = ::readlink(fd.c_str(), target, sizeof target - 1);
    if (length <= 0) continue;
    const std::string name(target, static_cast<std::size_t>(length));
    struct stat info;
    if (name.rfind(prefix, 0) == 0 && name.ends_with(" (deleted)") &&
        ::stat(fd.c_str(), &info) == 0 && info.st_size > 0) {
      found = true;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace wegplot::testing
