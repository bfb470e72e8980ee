#pragma once
// Calls from pages: the injected top-frame script sends {token, cmd, args} as JSON text.
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "command/command.h"

namespace vornel {

struct Shell;

struct PageCall {
  std::string command;
  Json args;  // always an object
};

struct CallOrigin {
  std::string window;    // "main" or "overlay"
  bool app_origin = false;  // the page's address is of the app's own scheme and host
};

// 32 random bytes as hexadecimal, drawn anew at every launch.
Result<std::string> make_bridge_token();

Result<PageCall> read_page_call(std::string_view message, std::string_view token);

// Answers every message exactly once: a command's reply, or a refusal.
void handle_page_message(Shell& shell, const CallOrigin& origin, std::string_view message, std::string_view token,
                         Reply reply);

// The script injected into each window's top frame, before any page script runs.
std::string bridge_user_script(std::string_view token, std::string_view app_origin, std::string_view handler_name);

}  // namespace vornel

namespace vornel {

// {"ok":true,"value":…} or {"ok":false,"error":"…"}; the page's script turns errors into plain strings.
std::string bridge_reply_text(const Result<Json>& result);

}  // namespace vornel
