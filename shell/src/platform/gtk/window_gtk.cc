#include "platform/gtk/window_gtk.h"

#include <cmath>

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
  const auto& hook = window_data->windows->hooks().on_close_requested;
  return hook && hook(window_data->label) ? TRUE : FALSE;
}

constexpr GdkWindowState kEnlarged = static_cast<GdkWindowState>(GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN);

void report_size(GtkWidget* widget, const WindowData& window_data) {
  const auto& hook = window_data.windows->hooks().on_resized;
  if (!hook) return;
  int width = 0;
  int height = 0;
  gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
  const int scale = gtk_widget_get_scale_factor(widget);
  hook(window_data.label, PixelSize{width * scale, height * scale});
}

// Moves also arrive here; only a new size is reported.
gboolean on_configure_event(GtkWidget* widget, GdkEventConfigure* event, gpointer data) {
  auto* window_data = static_cast<WindowData*>(data);
  auto* last = static_cast<PixelSize*>(g_object_get_data(G_OBJECT(widget), "vornel-last-size"));
  if (last != nullptr && last->width == event->width && last->height == event->height) return FALSE;
  if (last == nullptr) {
    last = new PixelSize{};
    g_object_set_data_full(G_OBJECT(widget), "vornel-last-size", last, [](gpointer p) { delete static_cast<PixelSize*>(p); });
  }
  *last = PixelSize{event->width, event->height};
  report_size(widget, *window_data);
  return FALSE;
}

// The window manager may confirm a maximise after the new size: a page that asks on the size
// change alone could read the old state.
gboolean on_window_state_event(GtkWidget* widget, GdkEventWindowState* event, gpointer data) {
  if ((event->changed_mask & kEnlarged) != 0) report_size(widget, *static_cast<WindowData*>(data));
  return FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* window_data = static_cast<WindowData*>(data);
  window_data->windows->forget(window_data->label);
}

void free_window_data(gpointer data, GClosure*) { delete static_cast<WindowData*>(data); }

// The page draws its own title bar, and GTK the frame with the shadow and resize edges.
bool has_client_frame(const WindowDefinition& d) { return !d.decorations && d.shadow; }

// What the web client paints before its style sheets load (web/index.html): the frame shows it
// until the page names a theme colour of its own.
constexpr GdkRGBA kPageBackground{0x1a / 255.0, 0x1a / 255.0, 0x1c / 255.0, 1.0};

// The client-side frame around a page: without a compositor GTK draws a solid border there, the
// resize edges, in the theme's colours. The window's own style provider reaches its frame (a part
// of the window, not a widget) and no other widget: not the page, not dialogs or other windows.
// The window's own background is left to the theme: the page covers it.
GtkCssProvider* frame_style(GtkWindow* window) {
  return static_cast<GtkCssProvider*>(g_object_get_data(G_OBJECT(window), "vornel-frame-style"));
}

// Only the colours change, so the frame keeps its width and its resize edges.
void paint_frame(GtkWindow* window, WebKitWebView* view, GdkRGBA colour) {
  colour.alpha = 1.0;
  gchar* text = gdk_rgba_to_string(&colour);
  const std::string css = fmt::format(
      "window.solid-csd decoration, window.solid-csd decoration:backdrop {{"
      " background-color: {0}; border-color: {0}; box-shadow: none; }}",
      text);
  g_free(text);
  gtk_css_provider_load_from_data(frame_style(window), css.c_str(), -1, nullptr);
  webkit_web_view_set_background_color(view, &colour);
}

// The frame follows the page: its theme colour when it names one, else its first background.
void frame_page(GtkWindow* window, WebKitWebView* view) {
  GtkCssProvider* style = gtk_css_provider_new();
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)), GTK_STYLE_PROVIDER(style),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_set_data_full(G_OBJECT(window), "vornel-frame-style", style, g_object_unref);
  paint_frame(window, view, kPageBackground);
  listen_for_theme_colour(view, [window, view](std::optional<GdkRGBA> colour) {
    paint_frame(window, view, colour.value_or(kPageBackground));
  });
}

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
  // GTK takes one preference per process; only the main window names a theme.
  if (d.theme) {
    const gboolean dark = *d.theme == "dark" ? TRUE : FALSE;
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
  }
  if (has_client_frame(d)) {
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

GtkWindows::GtkWindows(const AppContext& context, GtkWebViews& views, WindowHooks hooks)
    : context_(context), views_(views), hooks_(std::move(hooks)) {}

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
    if (has_client_frame(definition)) frame_page(window, view);
    g_signal_connect_data(window, "delete-event", G_CALLBACK(on_delete_event), new WindowData{this, definition.label},
                          free_window_data, GConnectFlags{});
    g_signal_connect_data(window, "destroy", G_CALLBACK(on_destroy), new WindowData{this, definition.label},
                          free_window_data, GConnectFlags{});
    g_signal_connect_data(window, "configure-event", G_CALLBACK(on_configure_event),
                          new WindowData{this, definition.label}, free_window_data, GConnectFlags{});
    g_signal_connect_data(window, "window-state-event", G_CALLBACK(on_window_state_event),
                          new WindowData{this, definition.label}, free_window_data, GConnectFlags{});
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

Result<void> GtkWindows::maximize(std::string_view label) { return on_window(label, gtk_window_maximize); }

Result<void> GtkWindows::unmaximize(std::string_view label) { return on_window(label, gtk_window_unmaximize); }

Result<void> GtkWindows::set_fullscreen(std::string_view label, bool fullscreen) {
  return on_window(label, fullscreen ? gtk_window_fullscreen : gtk_window_unfullscreen);
}

Result<bool> GtkWindows::is_maximized(std::string_view label) {
  GtkWindow* found = window(label);
  if (found == nullptr) return fail(fmt::format("window {} not found", label));
  return gtk_window_is_maximized(found) == TRUE;
}

Result<bool> GtkWindows::is_fullscreen(std::string_view label) {
  GtkWindow* found = window(label);
  if (found == nullptr) return fail(fmt::format("window {} not found", label));
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(found));
  return gdk != nullptr && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

// Goes through "delete-event" like the window manager's close button, so the same hook decides.
Result<void> GtkWindows::close(std::string_view label) { return on_window(label, gtk_window_close); }

Result<bool> GtkWindows::is_visible(std::string_view label) {
  GtkWindow* found = window(label);
  if (found == nullptr) return fail(fmt::format("window {} not found", label));
  return gtk_widget_get_visible(GTK_WIDGET(found)) == TRUE;
}

// GTK speaks logical pixels; the commands speak physical ones.
Result<PixelSize> GtkWindows::outer_size(std::string_view label) {
  GtkWindow* found = window(label);
  if (found == nullptr) return fail(fmt::format("window {} not found", label));
  int width = 0;
  int height = 0;
  gtk_window_get_size(found, &width, &height);
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(found));
  return PixelSize{width * scale, height * scale};
}

Result<std::optional<MonitorArea>> GtkWindows::primary_monitor() {
  assert_main_thread();
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return fail("No display");
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // Many X servers and Wayland compositors name no primary monitor.
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return std::optional<MonitorArea>{};
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  return std::optional<MonitorArea>{MonitorArea{area.x * scale, area.y * scale, area.width * scale, area.height * scale}};
}

Result<void> GtkWindows::move(std::string_view label, std::int32_t x, std::int32_t y) {
  return on_window(label, [x, y](GtkWindow* w) {
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w));
    gtk_window_move(w, x / scale, y / scale);
  });
}

Result<void> GtkWindows::set_size(std::string_view label, double width, double height) {
  if (!(width >= 1 && height >= 1 && width <= 1e5 && height <= 1e5)) return fail("Invalid window size");
  return on_window(label, [width, height](GtkWindow* w) {
    gtk_window_resize(w, static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
  });
}

Result<void> GtkWindows::set_keep_above(std::string_view label, bool above) {
  return on_window(label, [above](GtkWindow* w) { gtk_window_set_keep_above(w, above ? TRUE : FALSE); });
}

// An empty input shape lets every pointer event through to the window below; no shape at all
// restores the whole window.
Result<void> GtkWindows::set_click_through(std::string_view label, bool through) {
  return on_window(label, [through](GtkWindow* w) {
    if (!through) {
      gtk_widget_input_shape_combine_region(GTK_WIDGET(w), nullptr);
      return;
    }
    cairo_region_t* empty = cairo_region_create();
    gtk_widget_input_shape_combine_region(GTK_WIDGET(w), empty);
    cairo_region_destroy(empty);
  });
}

// The page asks while its button is down, so the drag follows the pointer from where it is now.
Result<void> GtkWindows::begin_drag(std::string_view label) {
  GtkWindow* found = window(label);
  if (found == nullptr) return fail(fmt::format("window {} not found", label));
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(found));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  if (pointer == nullptr) return fail("No pointer");
  // The press may be over by the time the page's request arrives; a move begun then would take
  // the pointer until the next click.
  GdkModifierType buttons{};
  gdk_device_get_state(pointer, gtk_widget_get_window(GTK_WIDGET(found)), nullptr, &buttons);
  if ((buttons & GDK_BUTTON1_MASK) == 0) return {};
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(found, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
  return {};
}

}  // namespace vornel
