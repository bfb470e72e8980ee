#include "platform/gtk/gtk_backend.h"

#include <cstdlib>

#include <gtk/gtk.h>

#include "platform/gtk/url_opener_gtk.h"
#include "platform/gtk/web_view_gtk.h"
#include "platform/gtk/window_gtk.h"
#include "platform/linux/render_node.h"

namespace vornel {

namespace {

// Without a render node the pages paint on the CPU and this process draws what they send with
// cairo: it needs no OpenGL, yet GTK's GLX probe at display open and the web context's EGL display
// would each load Mesa's software rasteriser with LLVM (about 12 MiB of private memory). GTK's own
// switch and an EGL vendor list naming no vendor keep them out; both are lifted once the web
// context is built, so the web process (which needs its EGL display) and the programs the shell
// starts never see them. A value the user set stays as it is.
struct NoOpenGlSwitch {
  const char* name;
  const char* value;
  bool set = false;
};
NoOpenGlSwitch no_opengl[] = {{"GDK_GL", "disable"}, {"__EGL_VENDOR_LIBRARY_FILENAMES", ""}};

// Before any thread starts, so no other thread reads the environment meanwhile.
void keep_opengl_out() {
  for (auto& sw : no_opengl) sw.set = std::getenv(sw.name) == nullptr && ::setenv(sw.name, sw.value, 0) == 0;
}

void let_opengl_in() {
  for (auto& sw : no_opengl) {
    if (sw.set) ::unsetenv(sw.name);
    sw.set = false;
  }
}

}  // namespace

void prepare_web_engine() {
  // Without a GPU the pages paint on the CPU (web_view_gtk.cc) and this process needs no OpenGL;
  // leaving it out also takes its set-up (about 0.1 s) off the start before the first load.
  if (!has_render_node(kRenderNodeDir)) keep_opengl_out();
}

bool init_gtk_display(int& argc, char**& argv) {
  // Wayland cannot place, raise or hide a top-level from the task bar; the overlay needs that.
  gdk_set_allowed_backends("x11,wayland");
  return gtk_init_check(&argc, &argv);
}

struct GtkBackend::Parts {
  Parts(const AppContext& context, WebViewSettings settings, BackendHooks hooks)
      : views(context, std::move(settings), urls,
              WebViewHooks{std::move(hooks.on_page_message), std::move(hooks.on_page_load_started)}),
        windows(context, views, WindowHooks{std::move(hooks.on_close_requested), std::move(hooks.on_window_resized)}) {}

  GtkUrlOpener urls;
  GtkWebViews views;
  GtkWindows windows;
};

GtkBackend::GtkBackend(const AppContext& context, WebViewSettings settings, BackendHooks hooks)
    : parts_(std::make_unique<Parts>(context, std::move(settings), std::move(hooks))) {
  // The web context exists now and no web process has started yet.
  let_opengl_in();
}

GtkBackend::~GtkBackend() = default;

void GtkBackend::create_windows() { parts_->windows.create_windows(); }
WindowPort& GtkBackend::windows() { return parts_->windows; }
WebViewPort& GtkBackend::web_views() { return parts_->views; }
UrlOpener& GtkBackend::urls() { return parts_->urls; }

}  // namespace vornel
