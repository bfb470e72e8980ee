/*
 * Owns the app's GTK windows, keyed by label, and turns window commands, posted work and the exit
 * status into GTK calls. create_windows builds each window around its web view and records both in
 * windows_; run then blocks in the GTK main loop until exit ends it. A command looks its label up
 * on each call, and the destroy handler blanks the entry, so a command for a closed window fails
 * instead of reaching a dead pointer. The signal handlers hold a raw pointer to the shell, so its
 * destructor destroys the windows that are left.
 */
#include "platform/gtk/gtk_shell.h"

#include <fmt/core.h>

namespace vornel {

namespace {

Result<GtkWindow*> need_window(std::map<std::string, ShellWindow, std::less<>>& windows, std::string_view label) {
  auto it = windows.find(label);
  if (it == windows.end() || it->second.window == nullptr) return fail(fmt::format("window {} not found", label));
  return it->second.window;
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* pair = static_cast<std::pair<GtkShell*, std::string>*>(data);
  const auto& hook = pair->first->hooks().on_close_requested;
  // TRUE stops GTK's default handler, which would destroy the window. With no hook set the answer
  // is FALSE and the window closes.
  return hook && hook(pair->second) ? TRUE : FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* pair = static_cast<std::pair<GtkShell*, std::string>*>(data);
  // Blanked in place, not erased: the destructor may be walking the map while it destroys the
  // windows.
  if (auto* entry = pair->first->window(pair->second)) *entry = ShellWindow{};
}

// Each connection has a pair of its own, freed here when its closure goes, so the handlers must
// not free their data.
void free_label(gpointer data, GClosure*) { delete static_cast<std::pair<GtkShell*, std::string>*>(data); }

// Runs before the window is realized, since the visual and the custom title bar have to be in
// place by then.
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
    // A screen without an RGBA visual answers null; the window then keeps its default visual.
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

GtkShell::GtkShell(const AppContext& context, std::filesystem::path web_data_dir, std::string bridge_user_script,
                   GtkShellHooks hooks, bool page_console_to_stdout)
    : context_(context),
      hooks_(std::move(hooks)),
      bridge_script_(std::move(bridge_user_script)),
      page_console_to_stdout_(page_console_to_stdout) {
  web_context_ = make_web_context(context_, web_data_dir);
}

GtkShell::~GtkShell() {
  for (auto& [label, entry] : windows_) {
    if (entry.window) gtk_widget_destroy(GTK_WIDGET(entry.window));
  }
  if (web_context_) g_object_unref(web_context_);
}

void GtkShell::create_windows() {
  for (const auto& definition : context_.windows) {
    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    apply_definition(window, definition);
    WebKitWebView* view = make_view(definition);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show(GTK_WIDGET(view));
    g_signal_connect_data(window, "delete-event", G_CALLBACK(on_delete_event),
                          new std::pair<GtkShell*, std::string>(this, definition.label), free_label,
                          GConnectFlags{});
    g_signal_connect_data(window, "destroy", G_CALLBACK(on_destroy),
                          new std::pair<GtkShell*, std::string>(this, definition.label), free_label,
                          GConnectFlags{});
    windows_[definition.label] = ShellWindow{window, view};
    // Every window exists from the start, shown or not.
    gtk_widget_realize(GTK_WIDGET(window));
    if (definition.visible) gtk_widget_show(GTK_WIDGET(window));
  }
}

// Null for an unknown label. A known one keeps its entry after the window is destroyed, so callers
// must also check the window and view inside for null.
ShellWindow* GtkShell::window(std::string_view label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : &it->second;
}

int GtkShell::run() {
  gtk_main();
  return exit_status_;
}

bool GtkShell::exists(std::string_view label) { return need_window(windows_, label).ok(); }

// Success says only that op was called on an existing window, not that the desktop followed a
// request such as iconify.
template <class Op>
Result<void> on_window(std::map<std::string, ShellWindow, std::less<>>& windows, std::string_view label, Op op) {
  auto w = need_window(windows, label);
  if (!w) return fail(w.error());
  op(*w);
  return {};
}

Result<void> GtkShell::show(std::string_view label) {
  return on_window(windows_, label, [](GtkWindow* w) { gtk_widget_show(GTK_WIDGET(w)); });
}

Result<void> GtkShell::hide(std::string_view label) {
  return on_window(windows_, label, [](GtkWindow* w) { gtk_widget_hide(GTK_WIDGET(w)); });
}

Result<void> GtkShell::minimize(std::string_view label) { return on_window(windows_, label, gtk_window_iconify); }

Result<void> GtkShell::unminimize(std::string_view label) {
  return on_window(windows_, label, gtk_window_deiconify);
}

Result<void> GtkShell::focus(std::string_view label) { return on_window(windows_, label, gtk_window_present); }

// When the calling thread owns the default context, fn runs before this returns; from another
// thread while the loop runs, it is queued. Either way the destroy callback frees the boxed copy.
void GtkShell::post_to_main(std::function<void()> fn) {
  auto* boxed = new std::function<void()>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void GtkShell::exit(int status) {
  // Stored before quitting, as run reads it once gtk_main returns.
  exit_status_ = status;
  gtk_main_quit();
}

}  // namespace vornel
