#pragma once
// The real platform: GTK 3 windows with WebKitGTK views, served from the embedded asset store.
#include <functional>
#include <map>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "base/json.h"
#include "context/app_context.h"
#include "platform/platform.h"

namespace vornel {

inline constexpr const char* kAppScheme = "vornel-app";
inline constexpr const char* kAppOrigin = "vornel-app://localhost";
inline constexpr const char* kBridgeHandler = "vornelBridge";

struct PageMessage {
  std::string window;
  bool app_origin = false;
  std::string text;
};

struct GtkShellHooks {
  // A page's bridge message; reply exactly once with the JSON reply text, on the main thread.
  std::function<void(const PageMessage&, std::function<void(std::string)> reply)> on_page_message;
  // A desktop close request; answers whether to cancel the close.
  std::function<bool(const std::string& window)> on_close_requested;
  std::function<void(const std::string& window)> on_page_load_started;
};

struct ShellWindow {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
};

class GtkShell final : public WindowPort, public WebViewPort, public AppLoop, public UrlOpener {
 public:
  GtkShell(const AppContext& context, std::filesystem::path web_data_dir, std::string bridge_user_script,
           GtkShellHooks hooks, bool page_console_to_stdout = false);
  ~GtkShell() override;

  // Creates every window of the context, hidden, with its page loading.
  void create_windows();
  ShellWindow* window(std::string_view label);
  int run();  // the event loop; answers the exit status

  bool exists(std::string_view label) override;
  Result<void> show(std::string_view label) override;
  Result<void> hide(std::string_view label) override;
  Result<void> minimize(std::string_view label) override;
  Result<void> unminimize(std::string_view label) override;
  Result<void> focus(std::string_view label) override;

  void deliver_event(std::string_view label, std::int64_t handler, const Json& event) override;
  void post_to_main(std::function<void()> fn) override;
  void exit(int status) override;
  Result<void> open(const std::string& url) override;

  const AppContext& context() const { return context_; }
  const GtkShellHooks& hooks() const { return hooks_; }

 private:
  WebKitWebView* make_view(const WindowDefinition& definition);

  const AppContext& context_;
  GtkShellHooks hooks_;
  std::string bridge_script_;
  WebKitWebContext* web_context_ = nullptr;
  std::map<std::string, ShellWindow, std::less<>> windows_;
  bool page_console_to_stdout_ = false;
  int exit_status_ = 0;
};

// `web_data_dir` exists and is private to the user (run_shell makes it so).
WebKitWebContext* make_web_context(const AppContext& context, const std::filesystem::path& web_data_dir);

// Only these leave the app: everything else a page tries to open is dropped.
bool is_openable_url(std::string_view url);

}  // namespace vornel
