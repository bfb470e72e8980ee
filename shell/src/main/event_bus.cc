/*
 * Keeps a flat list of which page callback in which window listens for which event, and sends
 * events to those callbacks. Pages add and remove entries with listen and unlisten; events come
 * from a page's emit or from the shell, and both go through one delivery step that serialises the
 * payload, checks its size and calls the web views once per window. The list has no lock of its
 * own.
 */
#include "main/event_bus.h"

#include <algorithm>
#include <optional>

#include <fmt/core.h>

#include "command/args.h"
#include "main/shell.h"

namespace vornel {

namespace {

constexpr std::size_t kMaxEventName = 128;
// Counted over all events of a window together, not for each event.
constexpr std::size_t kMaxListenersPerWindow = 4096;
// An emit serialises its payload once, however many listen; the cap keeps that one text, and what
// each window's page parses, bounded. See kMaxMessageBytes in bridge.cc for the size.
constexpr std::size_t kMaxEventPayloadBytes = 1 << 20;

struct WindowListeners {
  std::string window;
  std::vector<std::int64_t> handlers;
};

// In the order of each window's first listener. Taken apart from the list, which a delivery may
// change.
std::vector<WindowListeners> listeners_of(const EventBus& bus, std::string_view event) {
  // Groups by window, keeping the order of registration: entries main/7, overlay/3, main/9 for one
  // event become main with 7 and 9, then overlay with 3.
  std::vector<WindowListeners> windows;
  for (const auto& listener : bus.listeners) {
    if (listener.event != event) continue;
    auto it = std::find_if(windows.begin(), windows.end(),
                           [&](const WindowListeners& w) { return w.window == listener.window; });
    if (it == windows.end()) it = windows.insert(windows.end(), WindowListeners{listener.window, {}});
    it->handlers.push_back(listener.handler);
  }
  return windows;
}

Result<std::string> event_name_arg(const Json& args, std::string_view command) {
  auto name = required_arg<std::string>(args, command, "event");
  if (!name) return name;
  if (!is_valid_event_name(*name)) {
    return fail("Event name must be non-empty and only include alphanumeric characters, `-`, `/`, `:` and `_`");
  }
  return name;
}

Result<std::int64_t> handler_arg(const Json& args, std::string_view command, std::string_view key) {
  // The object check comes first because the lookup by key below has a meaning only for an object.
  if (auto object = check_args_object(args, command); !object) return fail(object.error());
  auto it = args.find(key);
  if (it == args.end()) return fail(arg_error(command, key, missing_key_reason(command, key)));
  // A number written as 7.0 is parsed as floating point and is refused here.
  if (!it->is_number_integer()) return fail(arg_error(command, key, wrong_type_reason(*it, "an integer")));
  return it->get<std::int64_t>();
}

}  // namespace

bool is_valid_event_name(std::string_view name) {
  if (name.empty() || name.size() > kMaxEventName) return false;
  // The ranges are spelled out so that the result does not depend on the locale; a byte of a
  // non-ASCII character fails them all.
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
           c == ':' || c == '_';
  });
}

Result<Json> event_listen(Shell& shell, std::string_view window, const Json& args) {
  constexpr std::string_view command = "plugin:event|listen";
  auto event = event_name_arg(args, command);
  if (!event) return fail(event.error());
  auto handler = handler_arg(args, command, "handler");
  if (!handler) return fail(handler.error());
  auto& listeners = shell.events.listeners;
  // The limit is tested before the entry is added: the 4096th listener of a window is accepted,
  // the next one refused.
  const auto in_window = std::count_if(listeners.begin(), listeners.end(),
                                       [&](const EventListener& l) { return l.window == window; });
  if (static_cast<std::size_t>(in_window) >= kMaxListenersPerWindow) return fail("Too many event listeners");
  // Duplicates are kept, so a handler registered twice for an event appears twice in its delivery.
  listeners.push_back({std::string(window), *event, *handler});
  // The page's own handler number doubles as the listener's id, which unlisten expects back as
  // eventId.
  return Json(*handler);
}

Result<Json> event_unlisten(Shell& shell, std::string_view window, const Json& args) {
  constexpr std::string_view command = "plugin:event|unlisten";
  auto event = event_name_arg(args, command);
  if (!event) return fail(event.error());
  auto handler = handler_arg(args, command, "eventId");
  if (!handler) return fail(handler.error());
  // Window, event and handler must all match, so a page cannot remove the other window's listener
  // that has the same number. Duplicates go together, and no match at all still counts as success.
  std::erase_if(shell.events.listeners, [&](const EventListener& l) {
    return l.window == window && l.event == *event && l.handler == *handler;
  });
  return Json(nullptr);
}

Result<Json> event_emit(Shell& shell, const Json& args) {
  auto event = event_name_arg(args, "plugin:event|emit");
  if (!event) return fail(event.error());
  // A named null, not a temporary, so that the choice below yields a reference and a large payload
  // is not copied.
  static const Json kNoPayload;
  auto payload = args.find("payload");
  if (auto sent = emit_event(shell, *event, payload == args.end() ? kNoPayload : *payload); !sent) {
    return fail(sent.error());
  }
  return Json(nullptr);
}

namespace {

Result<void> deliver(Shell& shell, std::optional<std::string_view> only, std::string_view event, const Json& payload) {
  // Invalid UTF-8 in a string is replaced; with the default handler the dump would throw.
  const std::string text = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
  // Measured on the finished text in bytes, and before the listeners are looked up, so an
  // oversized payload is refused even when nobody listens. Exactly 1048576 bytes still pass.
  if (text.size() > kMaxEventPayloadBytes) {
    return fail(fmt::format("Event payload too large: {} bytes of JSON, at most {}", text.size(),
                            kMaxEventPayloadBytes));
  }
  const auto windows = listeners_of(shell.events, event);
  for (const auto& window : windows) {
    if (only && window.window != *only) continue;
    shell.platform.web_views.deliver_event(window.window, EventDelivery{event, window.handlers, text});
  }
  return {};
}

}  // namespace

Result<void> emit_event(Shell& shell, std::string_view event, const Json& payload) {
  return deliver(shell, std::nullopt, event, payload);
}

Result<void> emit_event_to(Shell& shell, std::string_view window, std::string_view event, const Json& payload) {
  return deliver(shell, window, event, payload);
}

void forget_window_listeners(EventBus& bus, std::string_view window) {
  // The whole window is cleared whatever the event, since the handler numbers refer to callbacks
  // of the page that is going away.
  std::erase_if(bus.listeners, [&](const EventListener& l) { return l.window == window; });
}

}  // namespace vornel
