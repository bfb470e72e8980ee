#include "main/bridge.h"

#include <fmt/core.h>

#include "base/random.h"
#include "context/access_table.h"
#include "main/dispatcher.h"
#include "main/event_bus.h"
#include "main/shell.h"

namespace vornel {

namespace {

constexpr std::size_t kMaxMessageBytes = 8 << 20;
constexpr std::size_t kMaxCommandName = 256;

bool same_secret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

Result<Json> run_plugin_command(Shell& shell, const CallOrigin& origin, const PageCall& call) {
  if (auto allowed = check_access(shell.context.access, origin.window, origin.app_origin, call.command); !allowed) {
    return fail(allowed.error());
  }
  if (call.command == "plugin:event|listen") return event_listen(shell, origin.window, call.args);
  if (call.command == "plugin:event|unlisten") return event_unlisten(shell, origin.window, call.args);
  if (call.command == "plugin:event|emit") return event_emit(shell, call.args);
  return fail(fmt::format("Command {} is not supported", call.command));
}

}  // namespace

Result<std::string> make_bridge_token() { return random_hex(32); }

Result<PageCall> read_page_call(std::string_view message, std::string_view token) {
  if (message.size() > kMaxMessageBytes) return fail("Message too large");
  const Json value = Json::parse(message.begin(), message.end(), nullptr, false);
  if (value.is_discarded() || !value.is_object()) return fail("Malformed message");
  auto token_it = value.find("token");
  if (token_it == value.end() || !token_it->is_string() ||
      !same_secret(token_it->get_ref<const std::string&>(), token)) {
    return fail("Message refused: missing or wrong bridge token");
  }
  auto cmd = value.find("cmd");
  if (cmd == value.end() || !cmd->is_string()) return fail("Malformed message: no command name");
  PageCall call;
  call.command = cmd->get<std::string>();
  if (call.command.size() > kMaxCommandName) return fail("Command name too long");
  auto args = value.find("args");
  call.args = (args == value.end() || args->is_null()) ? Json::object() : *args;
  return call;
}

void handle_page_message(Shell& shell, const CallOrigin& origin, std::string_view message, std::string_view token,
                         Reply reply) {
  auto call = read_page_call(message, token);
  if (!call) {
    reply(fail(call.error()));
    return;
  }
  if (call->command.starts_with("plugin:")) {
    reply(run_plugin_command(shell, origin, *call));
    return;
  }
  const std::string name = call->command;
  if (!dispatch_command(shell, name, call->args, reply)) reply(fail(fmt::format("Command {} not found", name)));
}

std::string bridge_user_script(std::string_view token, std::string_view app_origin, std::string_view handler_name) {
  const Json token_js = std::string(token);
  const Json origin_js = std::string(app_origin);
  const Json handler_js = std::string(handler_name);
  return fmt::format(R"js((() => {{
  if (window.top !== window || window.location.origin !== {1}) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers[{2}];
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const token = {0};
  const callbacks = new Map();
  let nextId = 1;
  const asText = (e) => (typeof e === "string" ? e : e && typeof e.message === "string" ? e.message : String(e));
  const invoke = (cmd, args) => {{
    let message;
    try {{
      message = JSON.stringify({{ token, cmd: String(cmd), args: args === undefined ? {{}} : args }});
    }} catch (e) {{
      return Promise.reject("invalid args: " + asText(e));
    }}
    return post(message).then(
      (text) => {{
        const reply = JSON.parse(text);
        if (reply.ok) return reply.value;
        throw reply.error;
      }},
      (e) => {{ throw asText(e); }},
    );
  }};
  Object.defineProperty(window, "__DESKTOP_BRIDGE__", {{
    value: Object.freeze({{
      invoke,
      registerCallback(fn) {{ const id = nextId++; callbacks.set(id, fn); return id; }},
      unregisterCallback(id) {{ callbacks.delete(id); }},
      __deliver(id, event) {{ const fn = callbacks.get(id); if (fn) fn(event); }},
    }}),
    enumerable: false, configurable: false, writable: false,
  }});
}})();)js",
                     token_js.dump(), origin_js.dump(), handler_js.dump());
}

}  // namespace vornel

namespace vornel {

std::string bridge_reply_text(const Result<Json>& result) {
  Json reply;
  reply["ok"] = result.ok();
  if (result.ok()) {
    reply["value"] = result.value();
  } else {
    reply["error"] = result.error();
  }
  return reply.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace vornel
