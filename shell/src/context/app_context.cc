/*
 * Assembles the start-up record from constants, the access table, a drawn icon and the asset store
 * given by the caller. build_app_context is the entry point and runs the local helpers once each;
 * the only thing that can make it fail is an asset store without a table. find_window then looks
 * up window definitions in the finished record.
 */
#include "context/app_context.h"

#include <algorithm>
#include <cmath>

#include "context/build_settings.h"

namespace vornel {

namespace {

// Neither window sets visible, so both keep the default false and have to be shown by other code.
// The asset store adds a missing leading slash, so "index.html" is looked up as "/index.html".
std::vector<WindowDefinition> window_definitions() {
  WindowDefinition main_window;
  main_window.label = "main";
  main_window.url = "index.html";
  main_window.title = "Vornel";
  main_window.width = 1200;
  main_window.height = 800;
  main_window.min_width = 800;
  main_window.min_height = 600;
  main_window.centered = true;
  main_window.decorations = false;
  main_window.theme = "dark";

  // No theme is set here, so unlike the main window this one follows the system.
  WindowDefinition overlay;
  overlay.label = "overlay";
  overlay.url = "/src/overlay/overlay.html";
  overlay.title = "Vornel Overlay";
  overlay.width = 400;
  overlay.height = 300;
  overlay.min_width = 100;
  overlay.min_height = 50;
  overlay.decorations = false;
  overlay.transparent = true;
  overlay.always_on_top = true;
  overlay.skip_taskbar = true;
  overlay.shadow = false;
  return {main_window, overlay};
}

// The mark: a dark rounded square with an amber "V", drawn once as raw pixels.
WindowIcon draw_icon() {
  WindowIcon icon{};
  const double n = kIconSize;
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      const double px = x + 0.5;
      const double py = y + 0.5;
      const double r = 7.0;
      // Clamping gives the nearest point of the inner square from 7 to 25, so the distance test
      // rounds only the corners. The centre of pixel (0,0) is about 9.2 from (7,7) and falls
      // outside; that of pixel (2,2) is about 6.4 away and falls inside.
      const double cx = std::clamp(px, r, n - r);
      const double cy = std::clamp(py, r, n - r);
      const bool inside = std::hypot(px - cx, py - cy) <= r;
      // Two strokes meeting at the bottom centre.
      const double t = (py - 7.0) / (n - 14.0);
      // t runs from 0 at y = 7 to 1 at y = 25, while the strokes move from x = 7 and x = 25 to
      // meet at 16.
      const double left = 7.0 + t * (n / 2 - 7.0);
      const double right = n - 7.0 - t * (n / 2 - 7.0);
      const bool stroke = t >= 0 && t <= 1 && (std::abs(px - left) < 2.6 || std::abs(px - right) < 2.6);
      std::uint8_t* p = &icon[(y * kIconSize + x) * 4];
      // Pixels outside keep the zeros from the initialiser, alpha included, and so stay
      // transparent.
      if (!inside) continue;
      if (stroke) {
        p[0] = 0xFF, p[1] = 0xC9, p[2] = 0x28;
      } else {
        p[0] = 0x1A, p[1] = 0x1A, p[2] = 0x1C;
      }
      p[3] = 0xFF;
    }
  }
  return icon;
}

// In these nested braces a list of name and value pairs becomes an object, while a single braced
// value becomes an array; dropping a brace level changes the JSON shape.
nlohmann::ordered_json plugin_settings() {
  nlohmann::ordered_json settings;
  settings["deep-link"] = {{"desktop", {{"schemes", {"vornel"}}}}};
  settings["updater"] = {
      {"active", true},
      {"createUpdaterArtifacts", false},
      {"dialog", true},
      {"endpoints", {kUpdateEndpoint}},
      {"pubkey", kUpdatePublicKey},
      {"windows", {{"devtools", true}, {"installMode", "passive"}, {"installerType", "nsis"}}},
  };
  return settings;
}

}  // namespace

Result<AppContext> build_app_context(AssetStore assets) {
  AppContext context;
  context.identity = {"Vornel", "vornel", "1.7.0", "com.vornel.app"};
  context.windows = window_definitions();
  context.package = {"Vornel", "1.7.0", "Vornel - A modern communication platform", kAuthors};
  context.access = build_access_table();
  context.default_window_icon = draw_icon();
  context.plugin_settings = plugin_settings();
  // Only the table pointer is copied, so the table must outlive the context.
  context.assets = assets;
  if (context.assets.table == nullptr) return fail("the embedded web client is missing");
  return context;
}

// The result points into context.windows and is null for an unknown label; it must not be used
// once that vector changes.
const WindowDefinition* find_window(const AppContext& context, std::string_view label) {
  for (const auto& window : context.windows) {
    if (window.label == label) return &window;
  }
  return nullptr;
}

}  // namespace vornel
