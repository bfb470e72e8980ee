/*
 * Stands in for the desktop in tests: each port's method notes what was asked, then answers from
 * public fields the test sets beforehand. Window, tray, dialog and similar calls share the
 * unlocked list "calls", so they belong on one thread. Process runs, HTTP requests and posted
 * functions may come from pool threads and have their own lists, each behind its own mutex. Posted
 * functions wait in a queue until the test drains it with run_posted, which plays the main loop.
 */
#include "platform/fake/fake_platform.h"

#include <fmt/core.h>

namespace vornel {

Platform FakePlatform::platform() {
  // The same object stands behind each port, so calls made through different ports land in one
  // ordered record. The ports refer to this object, which must outlive the returned Platform.
  return Platform{*this, *this, *this, *this, *this, *this, *this, *this, *this, *this, *this, *this};
}

// The call is recorded before it can fail, so a test sees failed attempts too. A missing window is
// reported ahead of a scripted error for the verb. For example, moving "overlay" to 10, 20 records
// "move overlay 10 20".
Result<void> FakePlatform::window_call(std::string_view verb, std::string_view label, std::string_view detail) {
  calls.push_back(detail.empty() ? fmt::format("{} {}", verb, label) : fmt::format("{} {} {}", verb, label, detail));
  if (!windows.contains(std::string(label))) return fail(fmt::format("no window {}", label));
  if (auto error = window_errors.find(std::string(verb)); error != window_errors.end()) return fail(error->second);
  return {};
}

// Not recorded, unlike the other window queries, so existence checks do not show up in the
// expected call lists.
bool FakePlatform::exists(std::string_view label) { return windows.contains(std::string(label)); }
Result<void> FakePlatform::show(std::string_view label) {
  auto done = window_call("show", label);
  // The state follows only a successful call; a scripted "show" error leaves the window as it was.
  if (done) visible.insert(std::string(label));
  return done;
}
Result<void> FakePlatform::hide(std::string_view label) {
  auto done = window_call("hide", label);
  if (done) visible.erase(std::string(label));
  return done;
}
Result<void> FakePlatform::minimize(std::string_view label) { return window_call("minimize", label); }
Result<void> FakePlatform::unminimize(std::string_view label) { return window_call("unminimize", label); }
Result<void> FakePlatform::focus(std::string_view label) { return window_call("focus", label); }

Result<bool> FakePlatform::is_visible(std::string_view label) {
  // Queries pass through window_call as well, so they are recorded and can be made to fail under
  // their own name.
  if (auto done = window_call("is_visible", label); !done) return fail(done.error());
  return visible.contains(std::string(label));
}

Result<PixelSize> FakePlatform::outer_size(std::string_view label) {
  if (auto done = window_call("outer_size", label); !done) return fail(done.error());
  // One size serves whichever window is asked about.
  return overlay_size;
}

// There is no label to check, so window_call is bypassed; errors are looked up under "monitor". An
// empty monitor field is a success without a monitor, which differs from a failure.
Result<std::optional<MonitorArea>> FakePlatform::primary_monitor() {
  calls.push_back("monitor");
  if (auto error = window_errors.find("monitor"); error != window_errors.end()) return fail(error->second);
  return monitor;
}

Result<void> FakePlatform::move(std::string_view label, std::int32_t x, std::int32_t y) {
  return window_call("move", label, fmt::format("{} {}", x, y));
}

Result<void> FakePlatform::set_size(std::string_view label, double width, double height) {
  return window_call("set_size", label, fmt::format("{} {}", width, height));
}

Result<void> FakePlatform::set_keep_above(std::string_view label, bool above) {
  return window_call("set_keep_above", label, above ? "true" : "false");
}

Result<void> FakePlatform::set_click_through(std::string_view label, bool through) {
  return window_call("set_click_through", label, through ? "true" : "false");
}

Result<void> FakePlatform::begin_drag(std::string_view label) { return window_call("begin_drag", label); }

Result<void> FakePlatform::maximize(std::string_view label) {
  auto done = window_call("maximize", label);
  if (done) maximized.insert(std::string(label));
  return done;
}

Result<void> FakePlatform::unmaximize(std::string_view label) {
  auto done = window_call("unmaximize", label);
  if (done) maximized.erase(std::string(label));
  return done;
}

Result<void> FakePlatform::set_fullscreen(std::string_view label, bool on) {
  auto done = window_call("set_fullscreen", label, on ? "true" : "false");
  // A failed call matches neither branch, so the set keeps its earlier state.
  if (done && on) fullscreen.insert(std::string(label));
  if (done && !on) fullscreen.erase(std::string(label));
  return done;
}

Result<bool> FakePlatform::is_maximized(std::string_view label) {
  if (auto done = window_call("is_maximized", label); !done) return fail(done.error());
  return maximized.contains(std::string(label));
}

Result<bool> FakePlatform::is_fullscreen(std::string_view label) {
  if (auto done = window_call("is_fullscreen", label); !done) return fail(done.error());
  return fullscreen.contains(std::string(label));
}

// Only recorded: the label stays in "windows", so exists still answers true afterwards.
Result<void> FakePlatform::close(std::string_view label) { return window_call("close", label); }

Result<void> FakePlatform::create(const TraySpec& spec) {
  calls.push_back("tray create");
  if (tray_error) return fail(*tray_error);
  // Set only on success, so an empty "tray" after a recorded "tray create" means that creation
  // failed.
  tray = spec;
  return {};
}

Result<void> FakePlatform::open(const std::string& url) {
  calls.push_back("open " + url);
  return {};
}

Result<void> FakePlatform::spawn_detached(const std::string& program, const std::vector<std::string>& args) {
  std::string line = "spawn " + program;
  // Arguments are joined by single spaces without quoting, so one argument "a b" reads the same as
  // two arguments "a" and "b".
  for (const auto& arg : args) line += " " + arg;
  calls.push_back(line);
  if (spawn_error) return fail(*spawn_error);
  return {};
}

Result<std::filesystem::path> FakePlatform::find_tool(const std::string& name) {
  // The path is only put together; nothing looks at the disk.
  return std::filesystem::path("/usr/bin") / name;
}

Result<ProcessOutput> FakePlatform::run(const std::string& program, const std::vector<std::string>& args,
                                        std::chrono::milliseconds deadline, std::string_view input) {
  std::string line = "run " + program;
  for (const auto& arg : args) line += " " + arg;
  // Input is noted by size and not by content: five bytes add " <5 bytes in" to the line.
  if (!input.empty()) line += fmt::format(" <{} bytes in", input.size());
  std::lock_guard lock(run_mutex_);
  run_calls_.push_back(line);
  // Added under the same lock as the line, so concurrent runs cannot pair a deadline with another
  // run's line. cancel_all adds a line without a deadline, so positions in the two lists differ
  // after it.
  run_deadlines_.push_back(deadline);
  // Looked up by program name alone, whatever the arguments. The lock does not cover a test's own
  // writes to run_answers, so fill the map before tasks start.
  auto answer = run_answers.find(program);
  if (answer == run_answers.end()) return fail("No such file or directory (os error 2)");
  return answer->second;
}

std::vector<std::string> FakePlatform::run_calls() {
  // Returns a copy made under the lock, which the caller can read while other threads keep
  // recording.
  std::lock_guard lock(run_mutex_);
  return run_calls_;
}

std::vector<std::chrono::milliseconds> FakePlatform::run_deadlines() {
  std::lock_guard lock(run_mutex_);
  return run_deadlines_;
}

void FakePlatform::cancel_all() {
  std::lock_guard lock(run_mutex_);
  run_calls_.push_back("cancel_all");
}

Result<bool> FakePlatform::is_enabled() {
  calls.push_back("autostart is_enabled");
  if (autostart_error) return fail(*autostart_error);
  return autostart_on;
}

Result<void> FakePlatform::set_enabled(bool enabled) {
  calls.push_back(fmt::format("autostart set {}", enabled));
  // The attempt is recorded, but the stored state changes only when no error is scripted.
  if (autostart_error) return fail(*autostart_error);
  autostart_on = enabled;
  return {};
}

Result<std::filesystem::path> FakePlatform::config_dir() {
  if (!config) return fail("no configuration folder");
  return *config;
}

Result<std::filesystem::path> FakePlatform::web_data_dir() { return web_data; }

Result<std::filesystem::path> FakePlatform::log_dir() {
  if (!logs) return fail("no log folder");
  return *logs;
}

void FakePlatform::post_to_main(std::function<void()> fn) {
  {
    std::lock_guard lock(posted_mutex_);
    posted_.push_back(std::move(fn));
  }
  // Notified after the lock is released, so the woken thread does not have to wait for the mutex.
  posted_cv_.notify_all();
}

std::size_t FakePlatform::run_posted(std::size_t count, std::chrono::milliseconds timeout) {
  std::size_t ran = 0;
  // One deadline covers the whole call, including the time the functions take. With a count of 3
  // and only two posts, both run, the wait lasts until the deadline, and the answer is 2.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (ran < count) {
    std::function<void()> fn;
    {
      std::unique_lock lock(posted_mutex_);
      // The queue is checked before the clock, so functions already posted still run with a zero
      // time-out.
      if (!posted_cv_.wait_until(lock, deadline, [this] { return !posted_.empty(); })) break;
      fn = std::move(posted_.front());
      posted_.pop_front();
    }
    // Runs outside the lock, because the function may itself call post_to_main, which takes the
    // same mutex.
    fn();
    ++ran;
  }
  return ran;
}

void FakePlatform::exit(int status) {
  // Returns to the caller instead of ending the process, so code after an exit call still runs; a
  // later exit replaces the status.
  calls.push_back(fmt::format("exit {}", status));
  exit_status = status;
}

void FakePlatform::deliver_event(std::string_view label, const EventDelivery& delivery) {
  // Views and handlers are copied because the delivery's text need not outlive this call. The
  // address is kept as a number for comparison only and must not be read through.
  deliveries.push_back({std::string(label), std::string(delivery.event),
                        {delivery.handlers.begin(), delivery.handlers.end()}, std::string(delivery.payload_json),
                        reinterpret_cast<std::uintptr_t>(delivery.payload_json.data())});
}

bool FakePlatform::has_interface(std::string_view name) { return network_interfaces.contains(name); }

Result<void> FakePlatform::notify(const Notification& notification) {
  calls.push_back("notify " + notification.title);
  if (notify_error) return fail(*notify_error);
  notifications.push_back(notification);
  return {};
}

Result<Forwarded> FakePlatform::forward(const std::string& message) {
  calls.push_back("instance forward");
  // The message is kept only for a delivered outcome; the other outcomes are still returned as a
  // successful result, not an error.
  if (instance_found == Forwarded::kDelivered) forwarded_messages.push_back(message);
  return instance_found;
}

Result<void> FakePlatform::listen(std::function<void(std::string)> on_message) {
  calls.push_back("instance listen");
  instance_listener = std::move(on_message);
  return {};
}

void FakePlatform::stop() { calls.push_back("instance stop"); }

void FakePlatform::ask(const DialogSpec& spec, std::function<void(bool first)> answered) {
  calls.push_back("dialog " + spec.title);
  dialog = spec;
  // The callback is held and not called here, so the test chooses when and how to answer. A second
  // dialog replaces the first one's callback.
  dialog_answer = std::move(answered);
}

Result<HttpAnswer> FakePlatform::get(const std::string& url, std::chrono::milliseconds, std::size_t) {
  std::lock_guard lock(http_mutex_);
  // The address is recorded even when no answer is scripted; the time-out and the size limit are
  // ignored.
  http_calls_.push_back(url);
  if (!http_answer) return fail("no scripted answer");
  return *http_answer;
}

std::vector<std::string> FakePlatform::http_calls() {
  std::lock_guard lock(http_mutex_);
  return http_calls_;
}

}  // namespace vornel
