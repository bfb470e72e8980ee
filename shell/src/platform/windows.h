#pragma once
// Native windows, by label ("main", "overlay"). Failures are texts; callers that treat window
// operations as best effort simply drop them.
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/result.h"

namespace vornel {

struct PixelSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// A monitor's whole area in physical pixels, desktop coordinates.
struct MonitorArea {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

class WindowPort {
 public:
  virtual ~WindowPort() = default;
  virtual bool exists(std::string_view label) = 0;
  virtual Result<void> show(std::string_view label) = 0;
  virtual Result<void> hide(std::string_view label) = 0;
  virtual Result<void> minimize(std::string_view label) = 0;
  virtual Result<void> unminimize(std::string_view label) = 0;
  virtual Result<void> focus(std::string_view label) = 0;
  virtual Result<void> maximize(std::string_view label) = 0;
  virtual Result<void> unmaximize(std::string_view label) = 0;
  virtual Result<void> set_fullscreen(std::string_view label, bool fullscreen) = 0;
  // As the window manager last reported; a change just asked for may not show yet.
  virtual Result<bool> is_maximized(std::string_view label) = 0;
  virtual Result<bool> is_fullscreen(std::string_view label) = 0;
  // The desktop's close button: the close request decides what happens.
  virtual Result<void> close(std::string_view label) = 0;
  virtual Result<bool> is_visible(std::string_view label) = 0;
  // Physical pixels, frame included.
  virtual Result<PixelSize> outer_size(std::string_view label) = 0;
  // The primary monitor, else the first one; none when the display has no monitor at all.
  virtual Result<std::optional<MonitorArea>> primary_monitor() = 0;
  // The outer top-left corner, in physical pixels.
  virtual Result<void> move(std::string_view label, std::int32_t x, std::int32_t y) = 0;
  // Logical pixels.
  virtual Result<void> set_size(std::string_view label, double width, double height) = 0;
  virtual Result<void> set_keep_above(std::string_view label, bool above) = 0;
  // Mouse input passes through the window to whatever lies below it.
  virtual Result<void> set_click_through(std::string_view label, bool through) = 0;
  // A move by the window manager, following the pointer whose button is down.
  virtual Result<void> begin_drag(std::string_view label) = 0;
};

}  // namespace vornel
