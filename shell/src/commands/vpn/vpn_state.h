#pragma once
#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>

namespace vornel {

// The tunnel commands' one shared record. Each lock is held only to copy or replace a value,
// never across a wait for a child program.
struct VpnState {
  std::mutex active_conf_path_mutex;
  std::optional<std::filesystem::path> active_conf_path;
  std::atomic<bool> cancel_requested{false};
};

}  // namespace vornel
