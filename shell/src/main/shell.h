#pragma once
// Everything the commands and handlers of the running shell share.
#include <asio/thread_pool.hpp>

#include "commands/vpn/vpn_state.h"
#include "context/app_context.h"
#include "main/event_bus.h"
#include "platform/platform.h"

namespace vornel {

// Touched only on the main thread (set-up step, window and tray handlers, in-place commands).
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

  Platform platform;
  const AppContext& context;
  asio::thread_pool& runtime;
  ShellFlags flags;
  VpnState vpn;
  EventBus events;
};

}  // namespace vornel
