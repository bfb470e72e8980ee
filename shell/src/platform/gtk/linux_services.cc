#include "platform/gtk/linux_services.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fmt/core.h>
#include <glib.h>

#include "base/files.h"
#include "base/text.h"

extern char** environ;

namespace vornel {

namespace {

// Closes the descriptors it holds on every path out.
struct Fds {
  int fd[6] = {-1, -1, -1, -1, -1, -1};
  ~Fds() {
    for (int f : fd) close_fd(f);
  }
  static void close_fd(int& f) {
    if (f >= 0) ::close(f);
    f = -1;
  }
};

// Hands the child what its standard input takes now; MSG_NOSIGNAL, so a child that stops reading
// costs an error here instead of a SIGPIPE. The socket is closed once all is written or refused.
void feed(int& in_fd, std::string_view& input) {
  const ssize_t n = ::send(in_fd, input.data(), input.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (n > 0) input.remove_prefix(static_cast<std::size_t>(n));
  if (input.empty() || (n < 0 && errno != EINTR && errno != EAGAIN)) Fds::close_fd(in_fd);
}

// Feeds standard input and reads both output pipes until both are closed; doing it all in one
// loop keeps a child that fills one pipe while we wait on another from blocking forever.
void exchange(int& in_fd, std::string_view input, int out_fd, int err_fd, std::string& out, std::string& err) {
  pollfd fds[3] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {in_fd, POLLOUT, 0}};
  std::string* sinks[2] = {&out, &err};
  int open_count = 2;
  char buffer[65536];
  while (open_count > 0) {
    fds[2].fd = in_fd;
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (in_fd >= 0 && fds[2].revents != 0) feed(in_fd, input);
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

Result<ProcessOutput> SpawnProcessRunner::run(const std::string& program, const std::vector<std::string>& args,
                                              std::string_view input) {
  Fds fds;  // stdout read, stdout write, stderr read, stderr write, stdin ours, stdin the child's
  // Close-on-exec, so a child started at the same moment by another thread never keeps our pipes open.
  if (::pipe2(&fds.fd[0], O_CLOEXEC) != 0 || ::pipe2(&fds.fd[2], O_CLOEXEC) != 0) return fail(os_error_text(errno));
  if (!input.empty() && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, &fds.fd[4]) != 0) {
    return fail(os_error_text(errno));
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input.empty()) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, fds.fd[5], 0);
  }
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
  Fds::close_fd(fds.fd[5]);
  std::string out;
  std::string err;
  exchange(fds.fd[4], input, fds.fd[0], fds.fd[2], out, err);
  Fds::close_fd(fds.fd[4]);  // a child that closed its output early still sees its input end
  ProcessOutput result;
  result.exit_code = wait_exit_code(pid);
  result.stdout_text = decode_utf8_lossy(out);
  result.stderr_text = decode_utf8_lossy(err);
  return result;
}

Result<void> SpawnProcessRunner::spawn_detached(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  GPid pid = 0;
  GError* error = nullptr;
  const GSpawnFlags flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                                     G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
  if (!g_spawn_async(nullptr, argv.data(), nullptr, flags, nullptr, nullptr, &pid, &error)) {
    std::string text = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    return fail(fmt::format("Failed to start {}: {}", program, text));
  }
  g_child_watch_add(pid, [](GPid child, gint, gpointer) { g_spawn_close_pid(child); }, nullptr);
  return {};
}

Result<std::string> desktop_entry_exec(const std::filesystem::path& program) {
  // Inside double quotes the desktop-entry format reserves ", `, $ and \, each escaped by a backslash;
  // the key-file layer then doubles every backslash.
  std::string quoted = "\"";
  for (char c : program.string()) {
    // A line break would end the entry's line and start a key of the path's choosing.
    if (static_cast<unsigned char>(c) < 0x20) return fail("the program path holds a control character");
    if (c == '\\') {
      quoted += "\\\\\\\\";
      continue;
    }
    if (c == '"' || c == '`' || c == '$') quoted += "\\\\";
    if (c == '%') {
      quoted += "%%";
      continue;
    }
    quoted += c;
  }
  quoted += "\"";
  return Result<std::string>(quoted);
}

Result<bool> XdgAutostart::is_enabled() {
  std::error_code ec;
  if (!std::filesystem::exists(entry_path_, ec)) return false;
  std::ifstream in(entry_path_);
  if (!in) return fail(fmt::format("Couldn't read {}", entry_path_.string()));
  std::string line;
  while (std::getline(in, line)) {
    if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
  }
  return true;
}

Result<void> XdgAutostart::set_enabled(bool enabled) {
  std::error_code ec;
  if (!enabled) {
    std::filesystem::remove(entry_path_, ec);
    if (ec) return fail(fmt::format("Couldn't remove {}: {}", entry_path_.string(), ec.message()));
    return {};
  }
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return fail(fmt::format("Couldn't find the program's own path: {}", ec.message()));
  auto exec = desktop_entry_exec(program);
  if (!exec) return fail(exec.error());
  std::filesystem::create_directories(entry_path_.parent_path(), ec);
  if (ec) {
    return fail(fmt::format("Couldn't create {}: {}", entry_path_.parent_path().string(), os_error_text(ec.value())));
  }
  std::ostringstream entry;
  entry << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=" << product_name_ << "\n"
        << "Exec=" << *exec << "\n"
        << "Terminal=false\n"
        << "X-GNOME-Autostart-enabled=true\n";
  if (auto written = replace_file_durably(entry_path_, entry.str(), 0644); !written) {
    return fail(fmt::format("Couldn't write the login item: {}", written.error()));
  }
  return {};
}

Result<std::filesystem::path> xdg_base_dir(const char* variable, const char* home_fallback) {
  if (const char* value = std::getenv(variable); value && value[0] == '/') return std::filesystem::path(value);
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return fail(fmt::format("neither {} nor HOME is set", variable));
  return std::filesystem::path(home) / home_fallback;
}

Result<std::filesystem::path> XdgPaths::config_dir() {
  auto base = xdg_base_dir("XDG_CONFIG_HOME", ".config");
  if (!base) return base;
  return *base / identifier_;
}

Result<std::filesystem::path> XdgPaths::web_data_dir() {
  auto base = xdg_base_dir("XDG_DATA_HOME", ".local/share");
  if (!base) return base;
  return *base / identifier_;
}

Result<std::filesystem::path> XdgPaths::log_dir() {
  auto base = xdg_base_dir("XDG_STATE_HOME", ".local/state");
  if (!base) return base;
  return *base / identifier_;
}

}  // namespace vornel
