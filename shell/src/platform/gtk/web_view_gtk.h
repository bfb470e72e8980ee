#pragma once
// WebKitGTK views of the app, served from the embedded asset store, with the page bridge.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <webkit2/webkit2.h>

#include "base/json.h"
#include "context/app_context.h"
#include "platform/gtk/gtk_backend.h"
#include "platform/url_opener.h"
#include "platform/web_views.h"

namespace vornel {

struct WebViewHooks {
  // A page's bridge message; reply exactly once with the JSON reply text, on the main thread.
  std::function<void(const PageMessage&, std::function<void(std::string)> reply)> on_page_message;
  std::function<void(const std::string& window)> on_page_load_started;
};

// One web context for every view. Main thread only.
class GtkWebViews final : public WebViewPort {
 public:
  GtkWebViews(const AppContext& context, WebViewSettings settings, UrlOpener& urls, WebViewHooks hooks);
  ~GtkWebViews() override;
  GtkWebViews(const GtkWebViews&) = delete;
  GtkWebViews& operator=(const GtkWebViews&) = delete;

  // The view of a window, its page loading; it lives as long as the widget that holds it.
  WebKitWebView* make_view(const WindowDefinition& definition);
  // The window that held the view is gone.
  void forget(std::string_view label);

  void deliver_event(std::string_view label, const EventDelivery& delivery) override;

  const WebViewHooks& hooks() const { return hooks_; }
  UrlOpener& urls() { return urls_; }

 private:
  WebViewSettings settings_;
  UrlOpener& urls_;
  WebViewHooks hooks_;
  WebKitWebContext* web_context_ = nullptr;
  std::map<std::string, WebKitWebView*, std::less<>> views_;
  // The first view made; every later one shares its web process.
  WebKitWebView* process_owner_ = nullptr;
  // No GPU: OpenGL would run on the CPU too, through a software rasteriser that costs the web
  // process buffers and caches for the pixels the engine's own CPU painting draws alike.
  bool paint_on_cpu_;
};

// The page's theme colour, or none when it names none; called on each change.
using ThemeColourListener = std::function<void(std::optional<GdkRGBA>)>;
void listen_for_theme_colour(WebKitWebView* view, ThemeColourListener listener);

// Drops every item of the engine's menu but cut, copy, paste and select all (separators too).
void keep_edit_actions(WebKitContextMenu* menu);

// `web_data_dir` exists and is private to the user (run_shell makes it so).
WebKitWebContext* make_web_context(const AppContext& context, const std::filesystem::path& web_data_dir);

}  // namespace vornel
