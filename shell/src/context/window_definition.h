#pragma once
#include <optional>
#include <string>

namespace vornel {

struct WindowDefinition {
  std::string label;
  std::string url;  // web path in the asset store
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool centered = false;
  bool visible = false;
  bool decorations = true;
  bool transparent = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool shadow = true;
  std::optional<std::string> theme;  // none follows the system
  bool file_drop = false;
};

}  // namespace vornel
