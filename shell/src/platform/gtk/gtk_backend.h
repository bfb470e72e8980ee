#pragma once
// The GTK backend of the window, web view and URL ports, built as one so that the program above
// the platform layer includes no GTK, GLib or WebKit header.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "context/app_context.h"
#include "platform/url_opener.h"
#include "platform/web_views.h"
#include "platform/windows.h"

namespace vornel {

inline constexpr const char* kAppScheme = "vornel-app";
inline constexpr const char* kAppOrigin = "vornel-app://localhost";
inline constexpr const char* kBridgeHandler = "vornelBridge";

struct PageMessage {
  std::string window;
  bool app_origin = false;
  std::string_view text;  // valid during the hook's call only
};

struct BackendHooks {
  // A page's bridge message; reply exactly once with the JSON reply text, on the main thread.
  std::function<void(const PageMessage&, std::function<void(std::string)> reply)> on_page_message;
  std::function<void(const std::string& window)> on_page_load_started;
  // A desktop close request; answers whether to cancel the close.
  std::function<bool(const std::string& window)> on_close_requested;
  // A window's size or its maximised or full-screen state changed; physical pixels.
  std::function<void(const std::string& window, PixelSize size)> on_window_resized;
};

struct WebViewSettings {
  std::filesystem::path web_data_dir;
  std::string bridge_user_script;
  bool page_console_to_stdout = false;
};

// Keeps OpenGL out of this process when pages paint on the CPU; call before any other thread starts,
// since the environment cannot be changed safely beside threads that read it.
void prepare_web_engine();

// Chooses the display backend and opens the display; false when there is none.
bool init_gtk_display(int& argc, char**& argv);

class GtkBackend {
 public:
  GtkBackend(const AppContext& context, WebViewSettings settings, BackendHooks hooks);
  ~GtkBackend();
  GtkBackend(const GtkBackend&) = delete;
  GtkBackend& operator=(const GtkBackend&) = delete;

  void create_windows();
  WindowPort& windows();
  WebViewPort& web_views();
  UrlOpener& urls();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace vornel
