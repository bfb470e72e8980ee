#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"

namespace vornel {

struct TrayMenuItem {
  std::string id;  // empty for a separator
  std::string text;
};

struct TraySpec {
  std::span<const std::uint8_t> icon_rgba;  // square, 8 bits per channel
  int icon_size = 0;
  std::string tooltip;
  std::vector<TrayMenuItem> menu;
  std::function<void(const std::string& item_id)> on_menu_item;
};

class TrayPort {
 public:
  virtual ~TrayPort() = default;
  // Builds the one tray icon of the process; it lives until the process ends.
  virtual Result<void> create(const TraySpec& spec) = 0;
};

}  // namespace vornel
