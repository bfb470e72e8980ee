#include "platform/linux/process_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include <fmt/core.h>

#include "base/text.h"

extern char** environ;

namespace vornel {

namespace {

// Closes the descriptors it holds on every path out.
struct Fds {
  int fd[4] = {-1, -1, -1, -1};
  ~Fds() {
    for (int f : fd) close_fd(f);
  }
  static void close_fd(int& f) {
    if (f >= 0) ::close(f);
    f = -1;
  }
};

// Reads both pipes until both are closed; draining them together keeps a child that fills one
// pipe while we wait on the other from blocking forever.
void drain(int out_fd, int err_fd, std::string& out, std::string& err) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open_count = 2;
  char buffer[65536];
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      const ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[k]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[k].fd = -1;
        --open_count;
      }
    }
  }
}

std::optional<int> wait_exit_code(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return std::nullopt;
}

// The run time's threads block every signal; a child must not inherit that mask or our dispositions.
Result<void> default_signals(posix_spawnattr_t& attr) {
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  if (int rc = posix_spawnattr_setsigmask(&attr, &none); rc != 0) return fail(os_error_text(rc));
  if (int rc = posix_spawnattr_setsigdefault(&attr, &all); rc != 0) return fail(os_error_text(rc));
  if (int rc = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF); rc != 0) {
    return fail(os_error_text(rc));
  }
  return {};
}

}  // namespace

Result<ProcessOutput> PosixProcessRunner::run(const std::string& program, const std::vector<std::string>& args) {
  Fds fds;  // stdout read, stdout write, stderr read, stderr write
  // Close-on-exec, so a child started at the same moment by another thread never keeps our pipes open.
  if (::pipe2(&fds.fd[0], O_CLOEXEC) != 0 || ::pipe2(&fds.fd[2], O_CLOEXEC) != 0) return fail(os_error_text(errno));

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds.fd[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds.fd[3], 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  auto signals = default_signals(attr);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = signals ? posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ) : 0;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (!signals) return fail(signals.error());
  if (rc != 0) return fail(os_error_text(rc));

  Fds::close_fd(fds.fd[1]);
  Fds::close_fd(fds.fd[3]);
  std::string out;
  std::string err;
  drain(fds.fd[0], fds.fd[2], out, err);
  ProcessOutput result;
  result.exit_code = wait_exit_code(pid);
  result.stdout_text = decode_utf8_lossy(out);
  result.stderr_text = decode_utf8_lossy(err);
  return result;
}

Result<void> PosixProcessRunner::spawn_detached(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  auto signals = default_signals(attr);
  pid_t pid = 0;
  const int rc = signals ? posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ) : 0;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (!signals) return fail(fmt::format("Failed to start {}: {}", program, signals.error()));
  if (rc != 0) return fail(fmt::format("Failed to start {}: {}", program, os_error_text(rc)));
  // Nobody waits for a detached program, so a thread of its own reaps it when it ends.
  std::thread([pid] { (void)wait_exit_code(pid); }).detach();
  return {};
}

}  // namespace vornel
