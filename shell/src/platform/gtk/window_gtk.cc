#include "platform/gtk/window_gtk.h"

#include <fmt/core.h>

#include "base/main_thread.h"

namespace vornel {

namespace {

struct WindowData {
  GtkWindows* windows;
  std::string label;
};

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* window_data = static_cast<WindowData*>(data);
  const auto& hook = window_data->windows->on_close_requested();
  return hook && hook(window_data->label) ? TRUE : FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* window_data = static_cast<WindowData*>(data);
  window_data->windows->forget(window_data->label);
}

void free_window_data(gpointer data, GClosure*) { delete static_cast<WindowData*>(data); }

void apply_definition(GtkWindow* window, const WindowDefinition& d) {
  gtk_window_set_title(window, d.title.c_str());
  gtk_window_set_default_size(window, d.width, d.height);
  GdkGeometry geometry{};
  geometry.min_width = d.min_width;
  geometry.min_height = d.min_height;
  gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  if (d.centered) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(window, d.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, d.skip_taskbar);
  gtk_window_set_skip_pager_hint(window, d.skip_taskbar);
  if (d.skip_taskbar) gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
  if (d.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(GTK_WIDGET(window), rgba);
    gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
  }
  if (!d.decorations && d.shadow) {
    // The page draws its own title bar. An empty custom one makes GTK draw the frame itself:
    // the shadow and resize edges stay, the desktop's title bar goes.
    GtkWidget* bar = gtk_event_box_new();
    gtk_widget_set_size_request(bar, -1, 0);
    gtk_window_set_titlebar(window, bar);
  } else if (!d.decorations) {
    gtk_window_set_decorated(window, FALSE);
  }
}

}  // namespace

GtkWindows::GtkWindows(const AppContext& context, GtkWebViews& views, CloseRequestHook on_close_requested)
    : context_(context), views_(views), on_close_requested_(std::move(on_close_requested)) {}

GtkWindows::~GtkWindows() {
  // Destroying a window calls forget(), which changes the map.
  const auto windows = windows_;
  for (const auto& [label, window] : windows) gtk_widget_destroy(GTK_WIDGET(window));
}

void GtkWindows::create_windows() {
  assert_main_thread();
  for (const auto& definition : context_.windows) {
    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    apply_definition(window, definition);
    WebKitWebView* view = views_.make_view(definition);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show(GTK_WIDGET(view));
    g_signal_connect_data(window, "delete-event", G_CALLBACK(on_delete_event), new WindowData{this, definition.label},
                          free_window_data, GConnectFlags{});
    g_signal_connect_data(window, "destroy", G_CALLBACK(on_destroy), new WindowData{this, definition.label},
                          free_window_data, GConnectFlags{});
    windows_[definition.label] = window;
    // Every window exists from the start, shown or not.
    gtk_widget_realize(GTK_WIDGET(window));
    if (definition.visible) gtk_widget_show(GTK_WIDGET(window));
  }
}

GtkWindow* GtkWindows::window(std::string_view label) {
  assert_main_thread();
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

void GtkWindows::forget(std::string_view label) {
  assert_main_thread();
  if (auto it = windows_.find(label); it != windows_.end()) windows_.erase(it);
  views_.forget(label);
}

bool GtkWindows::exists(std::string_view label) { return window(label) != nullptr; }

template <class Op>
Result<void> GtkWindows::on_window(std::string_view label, Op op) {
  GtkWindow* found = window(label);
  if (found == nullptr) return fail(fmt::format("window {} not found", label));
  op(found);
  return {};
}

Result<void> GtkWindows::show(std::string_view label) {
  return on_window(label, [](GtkWindow* w) { gtk_widget_show(GTK_WIDGET(w)); });
}

Result<void> GtkWindows::hide(std::string_view label) {
  return on_window(label, [](GtkWindow* w) { gtk_widget_hide(GTK_WIDGET(w)); });
}

Result<void> GtkWindows::minimize(std::string_view label) { return on_window(label, gtk_window_iconify); }

Result<void> GtkWindows::unminimize(std::string_view label) { return on_window(label, gtk_window_deiconify); }

Result<void> GtkWindows::focus(std::string_view label) { return on_window(label, gtk_window_present); }

}  // namespace vornel
