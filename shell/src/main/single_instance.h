#pragma once
// A later launch's command line: handed to the running instance, which brings `main` forward and
// passes the launch's vornel: links to the page.
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "platform/single_instance.h"

namespace vornel {

struct Shell;

struct InstanceMessage {
  std::string working_dir;
  std::vector<std::string> args;  // the program path first
};

// What the listener reads at most; a longer command line is sent without its arguments.
inline constexpr std::size_t kMaxInstanceMessage = 64 * 1024;

// The working directory, NUL, then the arguments joined by NUL.
std::string encode_instance_message(const InstanceMessage& message);
Result<InstanceMessage> decode_instance_message(std::string_view text);

// False when the running instance took this launch's command line, and this launch should end.
bool continue_as_first_instance(SingleInstancePort& port, const InstanceMessage& launch);

// Listens for later launches; each one's message is handled on the main thread.
void start_instance_listener(Shell& shell, SingleInstancePort& port);

// On the main thread: show and focus `main`, log the arguments, send their links to the pages.
void handle_second_instance(Shell& shell, const InstanceMessage& message);

// The arguments after the program path that are vornel: links.
std::vector<std::string> deep_links_in(const std::vector<std::string>& args);

// "plugin:deep-link|get_current": the links this instance was launched with, or null.
Result<Json> deep_link_get_current(const Shell& shell);

// ["a", "b"], with control characters escaped.
std::string argument_list_text(const std::vector<std::string>& args);

}  // namespace vornel
