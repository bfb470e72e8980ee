#pragma once
// GTK 3 top-level windows, one per window definition of the context, each holding its web view.
#include <functional>
#include <map>
#include <string>

#include <gtk/gtk.h>

#include "context/app_context.h"
#include "platform/gtk/web_view_gtk.h"
#include "platform/windows.h"

namespace vornel {

struct WindowHooks {
  // A desktop close request; answers whether to cancel the close.
  std::function<bool(const std::string& window)> on_close_requested;
  // The window's size, or its maximised or full-screen state, changed; physical pixels.
  std::function<void(const std::string& window, PixelSize size)> on_resized;
};

// Main thread only.
class GtkWindows final : public WindowPort {
 public:
  GtkWindows(const AppContext& context, GtkWebViews& views, WindowHooks hooks);
  ~GtkWindows() override;
  GtkWindows(const GtkWindows&) = delete;
  GtkWindows& operator=(const GtkWindows&) = delete;

  // Creates every window of the context, hidden unless its definition says visible, its page loading.
  void create_windows();
  GtkWindow* window(std::string_view label);

  bool exists(std::string_view label) override;
  Result<void> show(std::string_view label) override;
  Result<void> hide(std::string_view label) override;
  Result<void> minimize(std::string_view label) override;
  Result<void> unminimize(std::string_view label) override;
  Result<void> focus(std::string_view label) override;
  Result<void> maximize(std::string_view label) override;
  Result<void> unmaximize(std::string_view label) override;
  Result<void> set_fullscreen(std::string_view label, bool fullscreen) override;
  Result<bool> is_maximized(std::string_view label) override;
  Result<bool> is_fullscreen(std::string_view label) override;
  Result<void> close(std::string_view label) override;
  Result<bool> is_visible(std::string_view label) override;
  Result<PixelSize> outer_size(std::string_view label) override;
  Result<std::optional<MonitorArea>> primary_monitor() override;
  Result<void> move(std::string_view label, std::int32_t x, std::int32_t y) override;
  Result<void> set_size(std::string_view label, double width, double height) override;
  Result<void> set_keep_above(std::string_view label, bool above) override;
  Result<void> set_click_through(std::string_view label, bool through) override;
  Result<void> begin_drag(std::string_view label) override;

  const WindowHooks& hooks() const { return hooks_; }
  // The window's widget is being destroyed.
  void forget(std::string_view label);

 private:
  template <class Op>
  Result<void> on_window(std::string_view label, Op op);

  const AppContext& context_;
  GtkWebViews& views_;
  WindowHooks hooks_;
  std::map<std::string, GtkWindow*, std::less<>> windows_;
};

}  // namespace vornel
