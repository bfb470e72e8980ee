// Run time, context, windows, set-up step, event loop.
#include "main/run_shell.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include <fmt/core.h>

#include "base/files.h"
#include "base/log.h"
#include "main/bridge.h"
#include "main/context_thread.h"
#include "main/event_bus.h"
#include "main/setup_step.h"
#include "main/shutdown.h"
#include "main/shell.h"
#include "main/single_instance.h"
#include "main/window_events.h"
#include "platform/gtk/app_loop_gtk.h"
#include "platform/glib/http_soup.h"
#include "platform/gtk/gtk_backend.h"
#include "platform/gtk/message_dialog_gtk.h"
#include "platform/linux/autostart_xdg.h"
#include "platform/linux/network_linux.h"
#include "platform/linux/notifier_libnotify.h"
#include "platform/linux/paths_xdg.h"
#include "platform/linux/process_posix.h"
#include "platform/linux/single_instance_unix.h"
#include "platform/linux/tray_appindicator.h"

namespace {

// Tasks end within milliseconds once their children are stopped; this bounds anything else.
constexpr std::chrono::seconds kShutdownDeadline{3};

// Ends the process with status 1 through std::exit, so the locals of run_shell are not destroyed
// on this path.
[[noreturn]] void fatal(std::string_view message) {
  vornel::log_error("", message);
  std::exit(1);
}

// $XDG_RUNTIME_DIR/vornel, or ~/.cache/vornel; without either the tray makes a fresh folder of its own.
std::optional<std::filesystem::path> runtime_folder() {
  auto base = vornel::xdg_base_dir("XDG_RUNTIME_DIR", ".cache");
  if (!base) return std::nullopt;
  return *base / "vornel";
}

vornel::InstanceMessage this_launch(int argc, char** argv) {
  vornel::InstanceMessage launch;
  std::error_code error;
  // If the folder cannot be read the path is empty and the launch goes on; the error is not
  // reported.
  launch.working_dir = std::filesystem::current_path(error).string();
  // Includes argv[0], the program's own name.
  for (int i = 0; i < argc; ++i) launch.args.emplace_back(argv[i]);
  return launch;
}

}  // namespace

namespace vornel {

int run_shell(int argc, char** argv, AssetStore assets, ShellOptions options) {
  prepare_web_engine();
  std::unique_ptr<asio::thread_pool> runtime;
  try {
    // Starting the pool's threads can throw, which would otherwise leave run_shell as an
    // exception.
    runtime = std::make_unique<asio::thread_pool>();
  } catch (const std::exception& e) {
    fatal(fmt::format("Failed building the Runtime: {}", e.what()));
  }

  auto outcome = build_context_on_thread([assets] { return build_app_context(assets); });
  if (outcome.thread_error) fatal(fmt::format("unable to create thread with 8MiB stack: {}", *outcome.thread_error));
  // A start failure has already ended the process, so this is about the builder's own answer: a
  // returned error or a throw.
  if (!outcome.built || !outcome.built->ok()) {
    std::fputs("The generated application context failed during its creation.\n\n", stderr);
    std::fflush(stderr);
    return 101;
  }
  AppContext context = std::move(*outcome.built).value();
  for (auto& window : context.windows) {
    if (window.label != "main") continue;
    // The path replaces the window's address and the query is appended to whatever stands there:
    // path index.html with query a=1 gives index.html?a=1, while a query alone extends the address
    // from the context.
    if (!options.main_path.empty()) window.url = options.main_path;
    if (!options.main_query.empty()) window.url += "?" + options.main_query;
  }

  // A later launch hands its command line over before it touches the display.
  const InstanceMessage launch = this_launch(argc, argv);
  // Stays empty when no socket path can be found; the program then runs without the guard, and the
  // later steps test for it.
  std::optional<UnixSingleInstance> instance;
  if (auto socket = single_instance_socket_path(context.identity.identifier); !socket) {
    log_error("[Deep Link]", fmt::format("Starting without single-instance protection: {}", socket.error()));
  } else {
    instance.emplace(*socket);
    // False means this launch is not to go on as the first instance, which is a normal end with
    // status 0.
    if (!continue_as_first_instance(*instance, launch)) return 0;
  }

  if (!init_gtk_display(argc, argv)) fatal("Failed to build the application: no display");
  GtkAppLoop loop;

  XdgPaths paths(context.identity.identifier);
  auto web_data = paths.web_data_dir();
  if (!web_data) fatal(fmt::format("Failed to build the application: {}", web_data.error()));
  // Local storage holds the sign-in: a folder that others can read, or none at all, is no start.
  if (auto made = make_private_folder(*web_data); !made) {
    fatal(fmt::format("Failed to build the application: {}", made.error()));
  }
  auto config_home = xdg_base_dir("XDG_CONFIG_HOME", ".config");
  if (!config_home) fatal(fmt::format("Failed to build the application: {}", config_home.error()));

  AppIndicatorTray tray(runtime_folder());
  PosixProcessRunner processes(options.tool_folders.empty() ? system_tool_folders() : options.tool_folders);
  LibnotifyNotifier notifier(context.identity.product_name);
  LinuxNetworkInterfaces interfaces;
  XdgAutostart autostart(*config_home / "autostart" / (context.identity.identifier + ".desktop"),
                         context.identity.product_name);

  auto drawn_token = make_bridge_token();
  if (!drawn_token) fatal(fmt::format("Failed to build the application: {}", drawn_token.error()));
  // The hooks capture this by reference and the injected script carries the same value, so it must
  // stay unchanged for as long as the windows live.
  const std::string token = std::move(*drawn_token);
  // Breaks a circle: the backend needs its hooks, the hooks need the shell, and the shell needs
  // the backend's ports. The hooks read this pointer when they fire, so none may fire before it is
  // set below.
  Shell* shell_ref = nullptr;
  BackendHooks hooks;
  hooks.on_page_message = [&](const PageMessage& message, std::function<void(std::string)> send) {
    handle_page_message(*shell_ref, CallOrigin{message.window, message.app_origin}, message.text, token,
                        [send = std::move(send)](Result<Json> result) { send(bridge_reply_text(result)); });
  };
  hooks.on_close_requested = [&](const std::string& window) { return on_close_requested(*shell_ref, window); };
  hooks.on_window_resized = [&](const std::string& window, PixelSize size) {
    on_window_resized(*shell_ref, window, size);
  };
  // Cleared when a load starts, so the listeners that the new page registers are kept.
  hooks.on_page_load_started = [&](const std::string& window) { forget_window_listeners(shell_ref->events, window); };

  GtkBackend gtk(context,
                 WebViewSettings{*web_data, bridge_user_script(token, kAppOrigin, kBridgeHandler),
                                 options.page_console_to_stdout},
                 std::move(hooks));
  GtkMessageDialogs dialogs;
  SoupHttpClient http;
  // Declared after the ports it is given, so it is destroyed before them.
  Shell shell(Platform{gtk.windows(), tray, gtk.urls(), processes, autostart, paths, loop, gtk.web_views(), interfaces,
                       notifier, dialogs, http},
              context, *runtime);
  shell_ref = &shell;
  // Filled before the instance listener starts and before the set-up step runs.
  shell.launch_links = deep_links_in(launch.args);
  if (instance) start_instance_listener(shell, *instance);

  loop.route_quit_signals([&shell] { on_quit_signal(shell); });
  // Comes after shell_ref is set, because pages and window events reach the shell through the
  // hooks.
  gtk.create_windows();
  // Posted and not called, so that the set-up step runs inside the loop, once the windows have
  // been created.
  loop.post_to_main([&shell] {
    if (auto setup = run_setup_step(shell); !setup) fatal(fmt::format("Failed to setup app: {}", setup.error()));
  });
  const int status = loop.run();
  // Later launches are cut off first, before the shell they would be handed to is shut down.
  if (instance) instance->stop();
  // On a timeout the process leaves without running destructors: the pool's destructor would wait
  // for the tasks still running, and the others would take away objects those tasks use. _Exit
  // need not flush streams either, hence the explicit flush. The loop's status is kept on both
  // paths.
  if (!shut_down(shell, kShutdownDeadline)) {
    log_error("[Desktop]", "Tasks still running at exit were abandoned");
    std::fflush(stdout);
    std::_Exit(status);
  }
  return status;
}

}  // namespace vornel
