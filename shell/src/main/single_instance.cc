/*
 * Carries a later launch's command line to the instance already running and acts on it there. The
 * launching side encodes its directory and arguments into one NUL-separated text and forwards it;
 * the listening side decodes that text and posts the handling to the main thread, where the window
 * comes forward and links go out as an event. Encoder and decoder must agree on the layout, and
 * the program path must stay first, because the link search skips that position.
 */
#include "main/single_instance.h"

#include <fmt/core.h>

#include "base/log.h"
#include "base/text.h"
#include "main/event_bus.h"
#include "main/shell.h"

namespace vornel {

namespace {

constexpr std::string_view kTag = "[Deep Link]";
constexpr std::string_view kScheme = "vornel:";
// Far beyond any link the client routes; longer ones are not passed on.
constexpr std::size_t kMaxLink = 4096;

// NUL can separate the parts because neither a path nor a program argument can contain one.
// Directory "/tmp" with arguments "app" and "vornel:x" gives "/tmp", NUL, "app", NUL, "vornel:x".
std::string joined(const InstanceMessage& message, std::size_t arg_count) {
  std::string text = message.working_dir;
  for (std::size_t i = 0; i < arg_count; ++i) {
    text += '\0';
    text += message.args[i];
  }
  return text;
}

}  // namespace

std::string encode_instance_message(const InstanceMessage& message) {
  std::string text = joined(message, message.args.size());
  if (text.size() <= kMaxInstanceMessage) return text;
  log_error(std::string(kTag), "Command line too long to hand over; the running instance only comes forward");
  // Keeps the directory and the program path only. The receiver then finds no links and just shows
  // the window; the cut holds the text to the limit even when these two are very long.
  return joined(message, message.args.empty() ? 0 : 1).substr(0, kMaxInstanceMessage);
}

Result<InstanceMessage> decode_instance_message(std::string_view text) {
  const auto first = text.find('\0');
  if (first == std::string_view::npos) return fail("no NUL after the working directory");
  InstanceMessage message;
  message.working_dir = std::string(text.substr(0, first));
  std::string_view rest = text.substr(first + 1);
  for (;;) {
    const auto end = rest.find('\0');
    // The last argument has no NUL after it, so it is added before the loop ends. Empty arguments
    // survive: a text ending in NUL yields a final empty one, which keeps the positions as they
    // were sent.
    message.args.emplace_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest = rest.substr(end + 1);
  }
  return message;
}

// Only a confirmed delivery ends this launch. A failed forward or any other answer lets the
// program start, so a broken channel cannot keep it from opening.
bool continue_as_first_instance(SingleInstancePort& port, const InstanceMessage& launch) {
  auto forwarded = port.forward(encode_instance_message(launch));
  if (!forwarded) {
    log_error(std::string(kTag), fmt::format("Could not reach the running instance: {}", forwarded.error()));
  } else if (*forwarded == Forwarded::kDelivered) {
    return false;
  } else if (*forwarded == Forwarded::kUntrusted) {
    log_error(std::string(kTag), "The single-instance socket belongs to another user; it is not used");
    return true;
  }
  return true;
}

void start_instance_listener(Shell& shell, SingleInstancePort& port) {
  AppLoop& loop = shell.platform.loop;
  auto listening = port.listen([&shell, &loop](std::string text) {
    auto message = decode_instance_message(text);
    if (!message) {
      log_error(std::string(kTag), fmt::format("Ignored a malformed second-instance message: {}", message.error()));
      return;
    }
    // Decoding needs no Shell and is done in the callback; the rest waits for the main thread. The
    // flag is read when the posted task runs, as shutdown may have begun since it was queued. The
    // shell is captured by reference and must outlive the listener.
    loop.post_to_main([&shell, message = std::move(*message)] {
      if (!shell.shutting_down.load()) handle_second_instance(shell, message);
    });
  });
  if (!listening) {
    log_error(std::string(kTag), fmt::format("Starting without single-instance protection: {}", listening.error()));
  }
}

void handle_second_instance(Shell& shell, const InstanceMessage& message) {
  auto& windows = shell.platform.windows;
  if (windows.exists("main")) {
    (void)windows.show("main");
    (void)windows.focus("main");
  }
  log_info(std::string(kTag), "Second-instance argv: " + argument_list_text(message.args));
  auto links = deep_links_in(message.args);
  if (links.empty()) return;
  if (auto sent = emit_event(shell, "deep-link://new-url", Json(links)); !sent) {
    log_error(std::string(kTag), fmt::format("Failed to emit deep-link://new-url: {}", sent.error()));
  }
}

std::vector<std::string> deep_links_in(const std::vector<std::string>& args) {
  std::vector<std::string> links;
  // Starts at 1 to pass over the program path; an empty list yields no links.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The scheme has 7 characters, so a link needs at least 8: a bare "vornel:" is skipped. The
    // lower bound also keeps the prefix below at full length.
    if (arg.size() > kMaxLink || arg.size() <= kScheme.size()) continue;
    // Only the compared prefix is lowercased, so "VORNEL:Open" is accepted and the rest keeps its
    // case.
    if (ascii_lowercase(std::string_view(arg).substr(0, kScheme.size())) != kScheme) continue;
    links.push_back(decode_utf8_lossy(arg));
  }
  return links;
}

Result<Json> deep_link_get_current(const Shell& shell) {
  if (shell.launch_links.empty()) return Json(nullptr);
  return Json(shell.launch_links);
}

std::string argument_list_text(const std::vector<std::string>& args) {
  std::string text = "[";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) text += ", ";
    text += '"' + escape_for_log(args[i]) + '"';
  }
  return text + "]";
}

}  // namespace vornel
