#pragma once
#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>

namespace vornel {

// The tunnel commands' one shared record.
struct VpnState {
  // Held by a whole start, stop or clean-up, the wait for the tunnel tool included, so that they
  // run one at a time and the file always matches the tunnel. Status and cancel never take it.
  std::mutex lifecycle_mutex;
  // Held only to copy or replace the value.
  std::mutex active_conf_path_mutex;
  std::optional<std::filesystem::path> active_conf_path;
  std::atomic<bool> cancel_requested{false};
};

}  // namespace vornel
