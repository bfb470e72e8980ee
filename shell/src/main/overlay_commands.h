#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "main/dispatcher.h"
#include "platform/windows.h"

namespace vornel {

struct PixelPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// Where a window of the given outer size goes in the named corner of the area, 20 px from its
// edges. Names are compared exactly; any other text is the bottom-right corner.
PixelPoint corner_position(std::string_view position, const MonitorArea& area, PixelSize window);

// show_overlay, hide_overlay, toggle_overlay and set_overlay_clickthrough.
std::vector<InPlaceCommand> overlay_commands();

}  // namespace vornel
