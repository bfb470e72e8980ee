#pragma once
// The single-instance socket as an AF_UNIX stream socket in a folder only this user can reach.
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/single_instance.h"

namespace vornel {

struct InstanceLimits {
  std::size_t max_message_bytes = 64 * 1024;
  // For the whole message: a peer that stalls holds the listener no longer than this.
  std::chrono::milliseconds read_timeout{2000};
};

// $XDG_RUNTIME_DIR when it is this user's private folder, else /tmp/vornel-<uid> (made 0700; one
// that is not this user's private folder is refused). The name is the identifier with "." and "-"
// as "_", then "_si.sock".
Result<std::filesystem::path> single_instance_socket_path(const std::string& identifier);

class UnixSingleInstance final : public SingleInstancePort {
 public:
  // Peers are trusted only when they run as trusted_uid (this process's user by default).
  explicit UnixSingleInstance(std::filesystem::path path, InstanceLimits limits = {}, uid_t trusted_uid = ::geteuid());
  ~UnixSingleInstance() override;
  UnixSingleInstance(const UnixSingleInstance&) = delete;
  UnixSingleInstance& operator=(const UnixSingleInstance&) = delete;

  Result<Forwarded> forward(const std::string& message) override;
  Result<void> listen(std::function<void(std::string)> on_message) override;
  void stop() override;

 private:
  void serve(std::function<void(std::string)> on_message);
  void take_connection(int connection, const std::function<void(std::string)>& on_message);
  Result<void> remove_leftover();

  std::filesystem::path path_;
  InstanceLimits limits_;
  uid_t trusted_uid_;
  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  std::thread listener_;
};

}  // namespace vornel
