#pragma once
// Events between the shell and the pages of both windows ("scheme://kebab-path" names).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace vornel {

struct EventListener {
  std::string window;
  std::string event;
  std::int64_t handler = 0;
};

struct EventBus {
  std::vector<EventListener> listeners;
};

struct Shell;

bool is_valid_event_name(std::string_view name);

// The page-callable event commands ("plugin:event|listen", "|unlisten", "|emit").
Result<Json> event_listen(Shell& shell, std::string_view window, const Json& args);
Result<Json> event_unlisten(Shell& shell, std::string_view window, const Json& args);
Result<Json> event_emit(Shell& shell, const Json& args);

// Delivers to every page that listens for the event, in either window. The payload is serialised
// once for all listeners; one larger than the cap is refused and goes nowhere.
Result<void> emit_event(Shell& shell, std::string_view event, const Json& payload);
// The same, for the listeners of one window only.
Result<void> emit_event_to(Shell& shell, std::string_view window, std::string_view event, const Json& payload);

// A page that navigates or reloads loses its callbacks, so its listeners go with it.
void forget_window_listeners(EventBus& bus, std::string_view window);

}  // namespace vornel
