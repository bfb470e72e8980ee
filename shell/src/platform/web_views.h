#pragma once
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vornel {

class WebViewPort {
 public:
  virtual ~WebViewPort() = default;
  // Calls the page's registered callback with a JSON argument (never spliced into script text).
  virtual void deliver_event(std::string_view label, std::int64_t handler, const nlohmann::ordered_json& event) = 0;
};

}  // namespace vornel
