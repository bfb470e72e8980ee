/*
 * Carries calls from the page to the shell and the answers back. bridge_user_script produces the
 * page side, which puts the token prefix in front of each call; handle_page_message checks and
 * parses that text through read_page_call, then routes it by command name. Names starting with
 * "plugin:" pass the access table first, and the rest go to dispatch_command. Script and reader
 * must be given the same token, and both build the prefix with bridge_message_prefix so that they
 * agree on its bytes.
 */
#include "main/bridge.h"

#include <fmt/core.h>

#include "base/json_reader.h"
#include "base/random.h"
#include "context/access_table.h"
#include "main/dispatcher.h"
#include "main/event_bus.h"
#include "main/notification_plugin.h"
#include "main/shell.h"
#include "main/single_instance.h"
#include "main/update_check.h"
#include "main/window_plugin.h"

namespace vornel {

namespace {

// The largest page call is an "overlay://call-state" emit: about half a KiB per participant, so
// 2 MiB holds an emitted payload at its own cap (1 MiB, event_bus.cc) with room for the envelope.
// Every other call is far smaller (a tunnel configuration is a few KiB, a host at most 253 bytes).
constexpr std::size_t kMaxMessageBytes = 2 << 20;
// A call-state emit, the deepest page call, is about six levels deep; the library's recursive
// copies and dumps are safe far below the stack at 64.
constexpr std::size_t kMaxMessageDepth = 64;
// Counted in bytes. The name is repeated in error replies, so this also bounds their length.
constexpr std::size_t kMaxCommandName = 256;

// Goes through all bytes and collects the differences, so the time taken does not show where the
// first mismatch is. Only a difference in length returns early.
bool same_secret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Handles the plug-in commands that can answer at once, since the result is returned and not sent
// later. The access check comes first, so a refused command reaches no handler.
Result<Json> run_plugin_command(Shell& shell, const CallOrigin& origin, const PageCall& call) {
  if (auto allowed = check_access(shell.context.access, origin.window, origin.app_origin, call.command); !allowed) {
    return fail(allowed.error());
  }
  if (call.command == "plugin:event|listen") return event_listen(shell, origin.window, call.args);
  if (call.command == "plugin:event|unlisten") return event_unlisten(shell, origin.window, call.args);
  if (call.command == "plugin:event|emit") return event_emit(shell, call.args);
  if (call.command == "plugin:deep-link|get_current") return deep_link_get_current(shell);
  // An empty optional means the command is not one of that plug-in's, and the next one is asked; a
  // filled one is final, even if it holds an error.
  if (auto done = run_window_plugin(shell, origin.window, call.command, call.args)) return std::move(*done);
  if (auto done = run_notification_plugin(shell, call.command, call.args)) return std::move(*done);
  // Reached by commands that the access table allows but no handler here takes.
  return fail(fmt::format("Command {} is not supported", call.command));
}

}  // namespace

Result<std::string> make_bridge_token() { return random_hex(32); }

// The token is dumped as JSON to get its quotes and escapes. For the token ab12 the prefix is
// {"token":"ab12", with the object left open for the script to complete.
std::string bridge_message_prefix(std::string_view token) {
  return fmt::format(R"({{"token":{},)", Json(std::string(token)).dump());
}

// Turns one message into a command name and arguments, or an error text for the page. The token
// must come first and without extra spaces, as the comparison is made on bytes and not on parsed
// keys.
Result<PageCall> read_page_call(std::string_view message, std::string_view token) {
  // The token is checked on the bytes, before anything is parsed: a frame without it costs the
  // main thread one short comparison, whatever it sends.
  const std::string prefix = bridge_message_prefix(token);
  // The length test keeps the comparison within the message, and the equal lengths make
  // same_secret look at every byte.
  if (message.size() < prefix.size() || !same_secret(message.substr(0, prefix.size()), prefix)) {
    return fail("Message refused: missing or wrong bridge token");
  }
  if (message.size() > kMaxMessageBytes) return fail("Message too large");
  auto value = read_json(message, kMaxMessageDepth);
  if (!value) {
    if (value.error() == kNotJson) return fail("Malformed message");
    return fail(fmt::format("Malformed message: {}", value.error()));
  }
  // find yields end() on a value that is not an object, so an array or a number gets this same
  // error.
  auto cmd = value->find("cmd");
  if (cmd == value->end() || !cmd->is_string()) return fail("Malformed message: no command name");
  PageCall call;
  call.command = std::move(cmd->get_ref<std::string&>());
  if (call.command.size() > kMaxCommandName) return fail("Command name too long");
  // Missing and null arguments are treated alike: call.args keeps its default.
  if (auto args = value->find("args"); args != value->end() && !args->is_null()) call.args = std::move(*args);
  return call;
}

// Errors in the message itself are also sent through reply, so the page's promise is rejected
// instead of left waiting.
void handle_page_message(Shell& shell, const CallOrigin& origin, std::string_view message, std::string_view token,
                         Reply reply) {
  auto call = read_page_call(message, token);
  if (!call) {
    reply(fail(call.error()));
    return;
  }
  // The update check takes over the reply to answer it itself, which run_plugin_command cannot
  // offer, so it is routed here and has to repeat the access check.
  if (call->command == "plugin:updater|check") {
    if (auto allowed = check_access(shell.context.access, origin.window, origin.app_origin, call->command); !allowed) {
      reply(fail(allowed.error()));
    } else {
      updater_check(shell, std::move(reply));
    }
    return;
  }
  if (call->command.starts_with("plugin:")) {
    reply(run_plugin_command(shell, origin, *call));
    return;
  }
  // reply is not moved, because it is still needed here when no command of that name exists.
  if (!dispatch_command(shell, call->command, std::move(call->args), reply)) {
    reply(fail(fmt::format("Command {} not found", call->command)));
  }
}

// Returns the script that defines window.__DESKTOP_BRIDGE__ in the top window of the app origin;
// in frames and on other origins it defines nothing. A listener that throws does not stop the
// others, as its error is thrown again in a microtask.
std::string bridge_user_script(std::string_view token, std::string_view app_origin, std::string_view handler_name) {
  const Json prefix_js = bridge_message_prefix(token);
  const Json origin_js = std::string(app_origin);
  const Json handler_js = std::string(handler_name);
  // This is a format string: {0}, {1} and {2} are filled in below, and every brace meant for
  // JavaScript must be doubled.
  return fmt::format(R"js((() => {{
  if (window.top !== window || window.location.origin !== {1}) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers[{2}];
  if (!handler) return;
  // Taken now, before any page script runs: a script that replaces a built-in later never sees
  // the token, which only ever meets other texts in a concatenation.
  const post = handler.postMessage.bind(handler);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const toText = String;
  const then = Function.prototype.call.bind(Promise.prototype.then);
  const reject = Promise.reject.bind(Promise);
  const later = queueMicrotask;
  const prefix = {0};
  const callbacks = new Map();
  let nextId = 1;
  const asText = (e) => (typeof e === "string" ? e : e && typeof e.message === "string" ? e.message : toText(e));
  const invoke = (cmd, args) => {{
    let message;
    try {{
      const argsText = args === undefined ? "{{}}" : stringify(args);
      message = prefix + '"cmd":' + stringify(toText(cmd)) + (argsText === undefined ? "" : ',"args":' + argsText) + "}}";
    }} catch (e) {{
      return reject("invalid args: " + asText(e));
    }}
    return then(
      post(message),
      (text) => {{
        const reply = parse(text);
        if (reply.ok) return reply.value;
        throw reply.error;
      }},
      (e) => {{ throw asText(e); }},
    );
  }};
  // One call per window and event: the payload is parsed once and shared by the page's listeners.
  const deliver = (event, handlers, payload) => {{
    const ids = parse(handlers);
    const value = parse(payload);
    for (let i = 0; i < ids.length; i++) {{
      const fn = callbacks.get(ids[i]);
      if (!fn) continue;
      try {{
        fn({{ event, id: ids[i], payload: value }});
      }} catch (e) {{
        later(() => {{ throw e; }});
      }}
    }}
  }};
  Object.defineProperty(window, "__DESKTOP_BRIDGE__", {{
    value: Object.freeze({{
      invoke,
      registerCallback(fn) {{ const id = nextId++; callbacks.set(id, fn); return id; }},
      unregisterCallback(id) {{ callbacks.delete(id); }},
      __deliver: deliver,
    }}),
    enumerable: false, configurable: false, writable: false,
  }});
}})();)js",
                     prefix_js.dump(), origin_js.dump(), handler_js.dump());
}

// Writes the object that the script's invoke unpacks: ok selects whether value resolves the
// promise or error rejects it. A command that returns null gives ok true and value null.
std::string bridge_reply_text(Result<Json> result) {
  Json reply;
  reply["ok"] = result.ok();
  if (result.ok()) {
    reply["value"] = std::move(result).value();
  } else {
    reply["error"] = result.error();
  }
  // Invalid UTF-8 in a value or error text is replaced with U+FFFD; by default dump would throw
  // and the page would get no answer.
  return reply.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace vornel
