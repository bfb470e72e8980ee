#pragma once
// A platform that records every call, for tests of the logic above the platform layer.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/json.h"
#include "platform/platform.h"
#include "platform/single_instance.h"

namespace vornel {

struct Delivery {
  std::string window;
  std::string event;
  std::vector<std::int64_t> handlers;
  std::string payload_json;
  std::uintptr_t payload_address;  // equal for two deliveries of one emit: the text was shared
};

class FakePlatform final : public WindowPort,
                           public TrayPort,
                           public UrlOpener,
                           public ProcessRunner,
                           public Autostart,
                           public Paths,
                           public AppLoop,
                           public WebViewPort,
                           public NetworkInterfaces,
                           public Notifier,
                           public SingleInstancePort,
                           public MessageDialogPort,
                           public HttpClient {
 public:
  // Every call in order, e.g. "show main", "tray create", "spawn gnome-control-center notifications".
  std::vector<std::string> calls;

  std::set<std::string> windows{"main", "overlay"};
  std::set<std::string> visible;
  PixelSize overlay_size{400, 300};
  std::optional<MonitorArea> monitor = MonitorArea{0, 0, 1920, 1080};
  // A failure the named window operation answers ("outer_size", "monitor", "show", ...).
  std::map<std::string, std::string> window_errors;
  std::optional<std::string> tray_error;
  std::optional<std::string> notify_error;
  std::vector<Notification> notifications;
  std::optional<std::string> spawn_error;
  std::optional<std::string> autostart_error;
  bool autostart_on = false;
  std::optional<std::filesystem::path> config;  // none: the folder is unknown
  std::filesystem::path web_data;
  std::optional<int> exit_status;
  std::optional<TraySpec> tray;
  std::vector<Delivery> deliveries;
  std::optional<std::filesystem::path> logs;  // none: no log folder
  // Names of the network interfaces that exist.
  std::set<std::string, std::less<>> network_interfaces;
  // Scripted answers of `run` by program name; a program without one cannot be started.
  std::map<std::string, Result<ProcessOutput>> run_answers;

  // What a launch finds at the single-instance socket; kUntrusted stands for a peer whose uid
  // check failed.
  Forwarded instance_found = Forwarded::kNoInstance;
  std::vector<std::string> forwarded_messages;
  std::function<void(std::string)> instance_listener;

  // Scripted answer of every HTTP request; without one the request fails.
  std::optional<Result<HttpAnswer>> http_answer;
  // The last dialog asked, and how to answer it.
  std::optional<DialogSpec> dialog;
  std::function<void(bool)> dialog_answer;

  Platform platform();
  // Runs what other threads posted to the main thread, waiting up to the time-out for `count` posts.
  std::size_t run_posted(std::size_t count, std::chrono::milliseconds timeout);

  bool exists(std::string_view label) override;
  Result<void> show(std::string_view label) override;
  Result<void> hide(std::string_view label) override;
  Result<void> minimize(std::string_view label) override;
  Result<void> unminimize(std::string_view label) override;
  Result<void> focus(std::string_view label) override;
  Result<bool> is_visible(std::string_view label) override;
  Result<PixelSize> outer_size(std::string_view label) override;
  Result<std::optional<MonitorArea>> primary_monitor() override;
  Result<void> move(std::string_view label, std::int32_t x, std::int32_t y) override;
  Result<void> set_size(std::string_view label, double width, double height) override;
  Result<void> set_keep_above(std::string_view label, bool above) override;
  Result<void> set_click_through(std::string_view label, bool through) override;
  Result<void> begin_drag(std::string_view label) override;
  Result<void> maximize(std::string_view label) override;
  Result<void> unmaximize(std::string_view label) override;
  Result<void> set_fullscreen(std::string_view label, bool fullscreen) override;
  Result<bool> is_maximized(std::string_view label) override;
  Result<bool> is_fullscreen(std::string_view label) override;
  Result<void> close(std::string_view label) override;
  std::set<std::string> maximized;
  std::set<std::string> fullscreen;

  Result<void> create(const TraySpec& spec) override;
  Result<void> open(const std::string& url) override;
  // "/usr/bin/<name>" for every name.
  Result<std::filesystem::path> find_tool(const std::string& name) override;
  Result<void> spawn_detached(const std::string& program, const std::vector<std::string>& args) override;
  // Records "run <program> <args...>" and the deadline under a lock: tasks call it from pool threads.
  Result<ProcessOutput> run(const std::string& program, const std::vector<std::string>& args,
                            std::chrono::milliseconds deadline, std::string_view input = {}) override;
  void cancel_all() override;
  std::vector<std::string> run_calls();
  std::vector<std::chrono::milliseconds> run_deadlines();
  Result<bool> is_enabled() override;
  Result<void> set_enabled(bool enabled) override;
  Result<std::filesystem::path> config_dir() override;
  Result<std::filesystem::path> web_data_dir() override;
  Result<std::filesystem::path> log_dir() override;
  void post_to_main(std::function<void()> fn) override;
  void exit(int status) override;
  void deliver_event(std::string_view label, const EventDelivery& delivery) override;
  bool has_interface(std::string_view name) override;
  Result<void> notify(const Notification& notification) override;
  Result<Forwarded> forward(const std::string& message) override;
  Result<void> listen(std::function<void(std::string)> on_message) override;
  void stop() override;
  // Records "dialog <title>".
  void ask(const DialogSpec& spec, std::function<void(bool first)> answered) override;
  Result<HttpAnswer> get(const std::string& url, std::chrono::milliseconds timeout, std::size_t max_bytes) override;
  std::vector<std::string> http_calls();

 private:
  Result<void> window_call(std::string_view verb, std::string_view label, std::string_view detail = {});

  std::mutex http_mutex_;
  std::vector<std::string> http_calls_;
  std::mutex run_mutex_;
  std::vector<std::string> run_calls_;
  std::vector<std::chrono::milliseconds> run_deadlines_;
  std::mutex posted_mutex_;
  std::condition_variable posted_cv_;
  std::deque<std::function<void()>> posted_;
};

}  // namespace vornel
