#pragma once
// Everything the in-place commands and handlers of the running shell share. Only the main thread
// touches a Shell; tasks get its thread-safe part through task_services().
#include <atomic>
#include <string>
#include <vector>

#include <asio/thread_pool.hpp>

#include "command/command.h"
#include "commands/vpn/vpn_state.h"
#include "context/app_context.h"
#include "main/event_bus.h"
#include "platform/platform.h"

namespace vornel {

struct ShellFlags {
  bool close_to_tray = false;
  bool start_minimized = false;
  bool tray_created = false;
};

struct Shell {
  Shell(Platform platform_, const AppContext& context_, asio::thread_pool& runtime_)
      : platform(platform_), context(context_), runtime(runtime_) {}
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  TaskServices task_services() { return {platform.processes, platform.paths, platform.interfaces, vpn}; }

  Platform platform;
  const AppContext& context;
  asio::thread_pool& runtime;
  ShellFlags flags;
  VpnState vpn;
  EventBus events;
  // The vornel: links among this launch's arguments, for "plugin:deep-link|get_current".
  std::vector<std::string> launch_links;
  // Set once the event loop has ended; replies of tasks that finish later are dropped.
  std::atomic<bool> shutting_down{false};
};

}  // namespace vornel
