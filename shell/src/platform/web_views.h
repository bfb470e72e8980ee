#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace vornel {

// One emitted event for the listeners of one window. The payload is serialised once per emit and
// the same text is handed to every window.
struct EventDelivery {
  std::string_view event;
  std::span<const std::int64_t> handlers;  // the window's listeners of the event, in the order they listened
  std::string_view payload_json;
};

class WebViewPort {
 public:
  virtual ~WebViewPort() = default;
  // Calls the page's registered callbacks with JSON arguments (never spliced into script text).
  virtual void deliver_event(std::string_view label, const EventDelivery& delivery) = 0;
};

}  // namespace vornel
