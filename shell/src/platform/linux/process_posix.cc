#include "platform/linux/process_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include <fmt/core.h>

#include "base/text.h"

extern char** environ;

namespace vornel {

namespace {

// What a child may still have in its pipes when it ends is read at most this many times over.
constexpr int kFinalReads = 16;
// The tools we run print a few lines; a child that floods its pipes keeps only this much of each.
constexpr std::size_t kMaxCapturedBytes = 16 << 20;

void keep(std::string& sink, const char* bytes, std::size_t count) {
  sink.append(bytes, std::min(count, kMaxCapturedBytes - std::min(sink.size(), kMaxCapturedBytes)));
}

// Closes the descriptor it holds on every path out.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read;
  Fd write;
};

// Close-on-exec, so a child started at the same moment by another thread never keeps our pipes
// open; only our end is non-blocking, the child's end stays as programs expect it.
Result<void> open_pipe(Pipe& pipe) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail(os_error_text(errno));
  pipe.read.reset(fds[0]);
  pipe.write.reset(fds[1]);
  if (::fcntl(fds[0], F_SETFL, O_NONBLOCK) != 0) return fail(os_error_text(errno));
  return {};
}

std::vector<char*> argv_of(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// The run time's threads block every signal, and the shell may ignore some: a child must inherit
// neither that mask nor our dispositions.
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

// Descriptors for the child's standard streams; -1 for /dev/null.
struct Streams {
  int in = -1;
  int out = -1;
  int err = -1;
};

Result<pid_t> spawn(const std::filesystem::path& path, const std::string& program, const std::vector<std::string>& args,
                    Streams streams) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (streams.in >= 0) {
    posix_spawn_file_actions_adddup2(&actions, streams.in, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  for (auto [fd, target] : {std::pair{streams.out, 1}, std::pair{streams.err, 2}}) {
    if (fd >= 0) {
      posix_spawn_file_actions_adddup2(&actions, fd, target);
    } else {
      posix_spawn_file_actions_addopen(&actions, target, "/dev/null", O_WRONLY, 0);
    }
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  auto signals = default_signals(attr);
  auto argv = argv_of(program, args);
  pid_t pid = 0;
  const int rc = signals ? ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ) : 0;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (!signals) return fail(signals.error());
  if (rc != 0) return fail(os_error_text(rc));
  return pid;
}

std::optional<int> wait_exit_code(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return std::nullopt;
}

// Nobody waits for it any more, so a thread of its own reaps it whenever it ends.
void reap_later(pid_t pid) {
  std::thread([pid] { (void)wait_exit_code(pid); }).detach();
}

// One read per wake-up, so a child that floods a pipe cannot keep us from the deadline.
// Answers whether the pipe is still open.
bool read_some(int fd, std::string& sink) {
  char buffer[65536];
  ssize_t n = 0;
  do {
    n = ::read(fd, buffer, sizeof buffer);
  } while (n < 0 && errno == EINTR);
  if (n > 0) keep(sink, buffer, static_cast<std::size_t>(n));
  return n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
}

// What the child wrote before it ended; a grandchild that keeps writing is not followed.
void read_rest(int fd, std::string& sink) {
  if (fd < 0) return;
  char buffer[65536];
  for (int i = 0; i < kFinalReads; ++i) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    keep(sink, buffer, static_cast<std::size_t>(n));
  }
}

std::string duration_text(std::chrono::milliseconds duration) {
  if (duration.count() % 1000 == 0) return fmt::format("{} s", duration.count() / 1000);
  return fmt::format("{} ms", duration.count());
}

enum class Ending { Exited, Deadline, Cancelled, Failed };

struct Watch {
  int pidfd;
  int out;
  int err;
  int cancel;
  Fd& in;  // our end of the child's standard input, closed once all is handed over
  std::string_view input;
};

// Hands the child what its standard input takes now; MSG_NOSIGNAL, so a child that stops reading
// costs an error here instead of a SIGPIPE. The end is closed once all is written or refused.
void feed(Fd& in, std::string_view& input) {
  const ssize_t n = ::send(in.get(), input.data(), input.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (n > 0) input.remove_prefix(static_cast<std::size_t>(n));
  if (input.empty() || (n < 0 && errno != EINTR && errno != EAGAIN)) in.reset();
}

// Feeds standard input and reads both pipes together (a child that fills one while we wait on
// another would block forever) until the child ends, the deadline passes or shutdown cancels.
Ending watch(Watch& w, std::chrono::steady_clock::time_point deadline, std::string& out, std::string& err) {
  pollfd fds[5] = {{w.pidfd, POLLIN, 0}, {w.cancel, POLLIN, 0}, {w.out, POLLIN, 0}, {w.err, POLLIN, 0},
                   {w.in.get(), POLLOUT, 0}};
  std::string* sinks[4] = {nullptr, nullptr, &out, &err};
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Ending::Deadline;
    fds[4].fd = w.in.get();
    const int ready = ::poll(fds, 5, static_cast<int>(std::min<std::int64_t>(left.count(), 60'000)));
    if (ready < 0 && errno != EINTR) return Ending::Failed;
    if (ready <= 0) continue;
    if (fds[4].fd >= 0 && fds[4].revents != 0) feed(w.in, w.input);
    for (int k = 2; k < 4; ++k) {
      if (fds[k].fd >= 0 && fds[k].revents != 0 && !read_some(fds[k].fd, *sinks[k])) fds[k].fd = -1;
    }
    if (fds[1].revents != 0) return Ending::Cancelled;
    if (fds[0].revents != 0) {
      read_rest(fds[2].fd, out);
      read_rest(fds[3].fd, err);
      return Ending::Exited;
    }
  }
}

// Killed where we may; a child we may not signal (one that gained privileges) is left running.
std::string stop_child(pid_t pid, const std::string& program, std::string_view why) {
  const bool killed = ::kill(pid, SIGKILL) == 0;
  reap_later(pid);
  return fmt::format("{} {} and was {}", program, why, killed ? "stopped" : "left running");
}

int open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

bool is_executable_file(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::vector<std::filesystem::path> system_tool_folders() { return {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}; }

PosixProcessRunner::PosixProcessRunner(std::vector<std::filesystem::path> tool_folders)
    : folders_(std::move(tool_folders)), cancel_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

PosixProcessRunner::~PosixProcessRunner() {
  if (cancel_fd_ >= 0) ::close(cancel_fd_);
}

void PosixProcessRunner::use_tool_folders(std::vector<std::filesystem::path> folders) {
  std::lock_guard lock(mutex_);
  folders_ = std::move(folders);
  resolved_.clear();
}

Result<std::filesystem::path> PosixProcessRunner::find_tool(const std::string& name) {
  // A name with a folder in it would let the caller reach outside the tool folders.
  if (name.empty() || name.find('/') != std::string::npos) return fail(fmt::format("{} is not a tool name", name));
  std::lock_guard lock(mutex_);
  if (auto it = resolved_.find(name); it != resolved_.end()) return it->second;
  for (const auto& folder : folders_) {
    auto candidate = folder / name;
    if (!is_executable_file(candidate)) continue;
    resolved_.emplace(name, candidate);
    return candidate;
  }
  return fail(os_error_text(ENOENT));
}

Result<void> PosixProcessRunner::spawn_detached(const std::string& program, const std::vector<std::string>& args) {
  auto path = find_tool(program);
  if (!path) return fail(fmt::format("Failed to start {}: {}", program, path.error()));
  auto pid = spawn(*path, program, args, Streams{});
  if (!pid) return fail(fmt::format("Failed to start {}: {}", program, pid.error()));
  reap_later(*pid);
  return {};
}

Result<ProcessOutput> PosixProcessRunner::run(const std::string& program, const std::vector<std::string>& args,
                                              std::chrono::milliseconds deadline, std::string_view input) {
  const auto ends_at = std::chrono::steady_clock::now() + deadline;
  if (cancelled_.load() || cancel_fd_ < 0) return fail("the program is quitting");
  auto path = find_tool(program);
  if (!path) return fail(path.error());
  Pipe out;
  Pipe err;
  if (auto opened = open_pipe(out); !opened) return fail(opened.error());
  if (auto opened = open_pipe(err); !opened) return fail(opened.error());
  // A socket rather than a pipe for standard input: only a socket can refuse a write without SIGPIPE.
  Fd in_ours;
  Fd in_child;
  if (!input.empty()) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return fail(os_error_text(errno));
    in_ours.reset(pair[0]);
    in_child.reset(pair[1]);
  }
  auto pid = spawn(*path, program, args, Streams{in_child.get(), out.write.get(), err.write.get()});
  if (!pid) return fail(pid.error());
  in_child.reset();
  out.write.reset();
  err.write.reset();
  // A process descriptor tells us when the child itself has ended, whoever else holds the pipes.
  Fd pidfd(open_pidfd(*pid));
  if (pidfd.get() < 0) {
    const std::string reason = os_error_text(errno);
    ::kill(*pid, SIGKILL);
    reap_later(*pid);
    return fail(fmt::format("cannot watch {}: {}", program, reason));
  }
  std::string out_bytes;
  std::string err_bytes;
  Watch w{pidfd.get(), out.read.get(), err.read.get(), cancel_fd_, in_ours, input};
  switch (watch(w, ends_at, out_bytes, err_bytes)) {
    case Ending::Deadline:
      return fail(stop_child(*pid, program, fmt::format("did not end within {}", duration_text(deadline))));
    case Ending::Cancelled:
      return fail(stop_child(*pid, program, "was still running when the program quit"));
    case Ending::Failed:
      return fail(stop_child(*pid, program, fmt::format("could not be watched ({})", os_error_text(errno))));
    case Ending::Exited:
      break;
  }
  ProcessOutput result;
  result.exit_code = wait_exit_code(*pid);
  result.stdout_text = decode_utf8_lossy(out_bytes);
  result.stderr_text = decode_utf8_lossy(err_bytes);
  return result;
}

void PosixProcessRunner::cancel_all() {
  cancelled_.store(true);
  if (cancel_fd_ < 0) return;
  // Never read back: the descriptor stays readable, so every wait, now or later, sees it.
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(cancel_fd_, &one, sizeof one);
}

}  // namespace vornel
