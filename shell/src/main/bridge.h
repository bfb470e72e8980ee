#pragma once
// Calls from pages: the injected top-frame script sends {token, cmd, args} as JSON text, the
// token first, so that a message from anyone else is refused on its first bytes.
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "command/command.h"

namespace vornel {

struct Shell;

struct PageCall {
  std::string command;
  Json args = Json::object();  // what the page sent; an object unless the page sent something else
};

struct CallOrigin {
  std::string window;    // "main" or "overlay"
  bool app_origin = false;  // the page's address is of the app's own scheme and host
};

// 32 random bytes as hexadecimal, drawn anew at every launch.
Result<std::string> make_bridge_token();

// The bytes every message of the injected script begins with: {"token":"<token>",
std::string bridge_message_prefix(std::string_view token);

// Only reads the bytes: no shell, no side effects.
Result<PageCall> read_page_call(std::string_view message, std::string_view token);

// Answers every message exactly once: a command's reply, or a refusal.
void handle_page_message(Shell& shell, const CallOrigin& origin, std::string_view message, std::string_view token,
                         Reply reply);

// The script injected into each window's top frame, before any page script runs.
std::string bridge_user_script(std::string_view token, std::string_view app_origin, std::string_view handler_name);

// {"ok":true,"value":…} or {"ok":false,"error":"…"}; the page's script turns errors into plain strings.
std::string bridge_reply_text(Result<Json> result);

}  // namespace vornel
