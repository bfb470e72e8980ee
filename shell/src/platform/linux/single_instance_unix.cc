/*
 * Lets a second start of the program hand its message to the one already running, over a Unix
 * socket in a private folder. One process calls listen, which clears a stale socket, binds and
 * starts a thread that accepts connections and passes each complete message to the callback;
 * another calls forward, which connects, sends and half-closes to mark the end. Both sides compare
 * the peer's user id with the expected one before any message bytes are exchanged. stop wakes the
 * thread through a pipe and joins it before closing the descriptors that the thread uses.
 */
#include "platform/linux/single_instance_unix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fmt/core.h>

#include "base/log.h"
#include "base/text.h"

namespace vornel {

namespace {

constexpr int kBacklog = 16;
// Bounds how long each send in forward may block when the listener has stopped reading.
constexpr std::chrono::milliseconds kSendTimeout{2000};

struct Fd {
  int fd = -1;
  explicit Fd(int value) : fd(value) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // Equal length is refused too, because the terminating NUL needs the last byte.
  if (text.size() >= sizeof(address.sun_path)) return fail(fmt::format("socket path too long: {}", text));
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

// A folder only `uid` may enter: its own, a real directory, no group or other rights.
bool is_private_folder(const std::filesystem::path& folder, uid_t uid) {
  struct stat info {};
  // lstat rather than stat, so a symbolic link is judged as a link and fails the directory test.
  if (::lstat(folder.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == uid && (info.st_mode & 077) == 0;
}

// The kernel supplies these credentials, so the peer can't claim another id in its message.
Result<uid_t> peer_uid(int fd) {
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return fail(os_error_text(errno));
  return credentials.uid;
}

void set_timeout(int fd, int option, std::chrono::milliseconds timeout) {
  timeval value{};
  // Whole seconds and the remainder are split: 2500 ms becomes 2 s and 500000 µs.
  value.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  value.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  ::setsockopt(fd, SOL_SOCKET, option, &value, sizeof(value));
}

// Connects without following a symbolic link at the path to anything but a socket: connect()
// only ever reaches sockets.
int connect_to(const sockaddr_un& address) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -errno;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    // Saved first, since close may overwrite errno. Callers get a descriptor, or the error as a
    // negative number.
    const int error = errno;
    ::close(fd);
    return -error;
  }
  return fd;
}

}  // namespace

Result<std::filesystem::path> single_instance_socket_path(const std::string& identifier) {
  std::string name = identifier;
  for (char& c : name) {
    // For example, "org.demo-app" gives "org_demo_app_si.sock".
    if (c == '.' || c == '-') c = '_';
  }
  name += "_si.sock";
  const uid_t uid = ::geteuid();
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && is_private_folder(runtime, uid)) {
    return std::filesystem::path(runtime) / name;
  }
  const std::filesystem::path folder = fmt::format("/tmp/vornel-{}", uid);
  // A folder left from an earlier run is fine here; the ownership and mode check below decides
  // whether it can be used.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return fail(fmt::format("cannot make {}: {}", folder.string(), os_error_text(errno)));
  }
  if (!is_private_folder(folder, uid)) return fail(fmt::format("{} is not this user's private folder", folder.string()));
  return folder / name;
}

UnixSingleInstance::UnixSingleInstance(std::filesystem::path path, InstanceLimits limits, uid_t trusted_uid)
    : path_(std::move(path)), limits_(limits), trusted_uid_(trusted_uid) {}

UnixSingleInstance::~UnixSingleInstance() { stop(); }

Result<Forwarded> UnixSingleInstance::forward(const std::string& message) {
  auto address = socket_address(path_);
  if (!address) return fail(address.error());
  const int connected = connect_to(*address);
  // No socket file, or a file nobody listens on any more: the caller may become the first
  // instance.
  if (connected == -ENOENT || connected == -ECONNREFUSED) return Forwarded::kNoInstance;
  if (connected == -EACCES || connected == -EPERM) return Forwarded::kUntrusted;
  if (connected < 0) return fail(fmt::format("cannot reach {}: {}", path_.string(), os_error_text(-connected)));
  Fd fd(connected);
  auto uid = peer_uid(fd.fd);
  if (!uid) return fail(uid.error());
  if (*uid != trusted_uid_) return Forwarded::kUntrusted;
  set_timeout(fd.fd, SO_SNDTIMEO, kSendTimeout);
  std::size_t sent = 0;
  while (sent < message.size()) {
    const ssize_t n = ::send(fd.fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(fmt::format("cannot send to {}: {}", path_.string(), os_error_text(errno)));
    // A stream socket may take only part of the message, so the loop resumes after the bytes
    // already accepted.
    sent += static_cast<std::size_t>(n);
  }
  ::shutdown(fd.fd, SHUT_WR);
  // Means the bytes were handed to the kernel; the listener sends no reply, and may still drop the
  // message.
  return Forwarded::kDelivered;
}

// A process that died without stop leaves its socket file behind, and bind would fail on it. The
// file is deleted only if it is the expected user's socket and a connection to it is refused.
Result<void> UnixSingleInstance::remove_leftover() {
  struct stat info {};
  if (::lstat(path_.c_str(), &info) != 0) return {};
  if (!S_ISSOCK(info.st_mode) || info.st_uid != trusted_uid_) {
    return fail(fmt::format("{} is not this user's socket; it is left in place", path_.string()));
  }
  auto address = socket_address(path_);
  if (!address) return fail(address.error());
  const int probe = connect_to(*address);
  if (probe >= 0) {
    ::close(probe);
    return fail(fmt::format("another instance listens at {}", path_.string()));
  }
  if (probe != -ECONNREFUSED) return fail(fmt::format("cannot probe {}: {}", path_.string(), os_error_text(-probe)));
  // ENOENT means that someone else removed it in the meantime, which is just as good.
  if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
    return fail(fmt::format("cannot remove {}: {}", path_.string(), os_error_text(errno)));
  }
  return {};
}

Result<void> UnixSingleInstance::listen(std::function<void(std::string)> on_message) {
  if (listen_fd_ >= 0) return fail("already listening");
  auto address = socket_address(path_);
  if (!address) return fail(address.error());
  if (auto removed = remove_leftover(); !removed) return removed;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(os_error_text(errno));
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0 ||
      ::chmod(path_.c_str(), 0600) != 0 || ::listen(fd, kBacklog) != 0) {
    const int error = errno;
    ::close(fd);
    return fail(fmt::format("cannot listen at {}: {}", path_.string(), os_error_text(error)));
  }
  if (::pipe2(wake_, O_CLOEXEC) != 0) {
    const int error = errno;
    ::close(fd);
    ::unlink(path_.c_str());
    return fail(os_error_text(error));
  }
  // Set before the thread starts, because serve reads it straight away.
  listen_fd_ = fd;
  listener_ = std::thread([this, on_message = std::move(on_message)]() mutable { serve(std::move(on_message)); });
  return {};
}

void UnixSingleInstance::serve(std::function<void(std::string)> on_message) {
  for (;;) {
    pollfd watched[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      log_error("[Deep Link]", fmt::format("Second-instance listener stopped: {}", os_error_text(errno)));
      return;
    }
    // Checked before the listening socket, so a stop request wins over a waiting connection.
    if (watched[1].revents != 0) return;
    if ((watched[0].revents & POLLIN) == 0) continue;
    const int connection = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    // Connections are handled one at a time on this thread; the read time-out keeps a silent peer
    // from holding up the rest for good.
    take_connection(connection, on_message);
  }
}

void UnixSingleInstance::take_connection(int connection, const std::function<void(std::string)>& on_message) {
  Fd fd(connection);
  auto uid = peer_uid(fd.fd);
  if (!uid || *uid != trusted_uid_) {
    log_error("[Deep Link]", uid ? fmt::format("Ignored a second-instance message from another user (uid {})", *uid)
                                 : fmt::format("Ignored a second-instance message: {}", uid.error()));
    return;
  }
  // One deadline covers the whole message, so a peer that trickles bytes can't extend it.
  const auto deadline = std::chrono::steady_clock::now() + limits_.read_timeout;
  std::string message;
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd watched{fd.fd, POLLIN, 0};
    const int ready = left.count() > 0 ? ::poll(&watched, 1, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      log_error("[Deep Link]", "Ignored a second-instance message that did not arrive in time");
      return;
    }
    const ssize_t n = ::recv(fd.fd, buffer, sizeof(buffer), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      log_error("[Deep Link]", fmt::format("Ignored a second-instance message: {}", os_error_text(errno)));
      return;
    }
    // End of stream completes the message; a peer that sends nothing and closes delivers an empty
    // one.
    if (n == 0) break;
    message.append(buffer, static_cast<std::size_t>(n));
    // A message of exactly the limit still passes. Checking after each chunk keeps the overshoot
    // within one buffer.
    if (message.size() > limits_.max_message_bytes) {
      log_error("[Deep Link]", fmt::format("Ignored a second-instance message larger than {} bytes",
                                           limits_.max_message_bytes));
      return;
    }
  }
  // Runs on the listener thread, not on the thread that called listen.
  on_message(std::move(message));
}

void UnixSingleInstance::stop() {
  if (listen_fd_ < 0) return;
  const char byte = 0;
  (void)!::write(wake_[1], &byte, 1);
  // Waits for a connection in progress and its callback to finish, so the callback must not call
  // stop itself.
  if (listener_.joinable()) listener_.join();
  ::close(listen_fd_);
  ::close(wake_[0]);
  ::close(wake_[1]);
  // Makes a second stop, such as the destructor's, return at once.
  listen_fd_ = -1;
  ::unlink(path_.c_str());
}

}  // namespace vornel
