/*
 * Builds the WebKit views that show the app's pages, serves those pages from the asset store under
 * the app's own scheme, and carries messages between page and program. make_view wires a view's
 * scripts, settings and signal handlers before it starts the load; page messages then reach the
 * hooks, and deliver_event sends events back the other way. The views share one web context and,
 * through process_owner_, one web process. Top-level pages outside the app are stopped and offered
 * to the desktop instead. The public methods of GtkWebViews belong on the main thread.
 */
#include "platform/gtk/web_view_gtk.h"

#include <optional>
#include <vector>

#include <fmt/core.h>

#include "base/log.h"
#include "base/main_thread.h"
#include "platform/gtk/url_opener_gtk.h"
#include "platform/linux/render_node.h"

namespace vornel {

namespace {

// What the signal handlers of one view need. The view owns it as object data, so it lives as long
// as the view; views is a raw pointer, so the GtkWebViews must outlive the handlers' last call.
struct ViewData {
  GtkWebViews* views;
  std::string label;
  WebKitWebView* view = nullptr;
};

bool is_app_uri(std::string_view uri) {
  const std::string prefix = std::string(kAppOrigin) + "/";
  return uri.starts_with(prefix) || uri == kAppOrigin;
}

// The request does not take over the error, so it is freed here.
void finish_with_error(WebKitURISchemeRequest* request, int code, const char* text) {
  GError* error = g_error_new_literal(G_IO_ERROR, code, text);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve_app_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* store = static_cast<const AssetStore*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // The scheme is registered as a whole, so a URI with another host also arrives here and is
  // refused before the store is asked.
  if (!is_app_uri(uri ? uri : "")) {
    finish_with_error(request, G_IO_ERROR_PERMISSION_DENIED, "Not part of the app");
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto asset = serve_asset(*store, path ? path : "/");
  if (!asset) {
    finish_with_error(request, G_IO_ERROR_NOT_FOUND, "Not found");
    return;
  }
  // WebKit reads the stream after this function has returned, so the bytes move to the heap. The
  // stream does not copy them; its own destroy callback does nothing, and the string is deleted as
  // object data when the stream is finalized.
  auto* bytes = new std::string(std::move(asset->bytes));
  GInputStream* stream = g_memory_input_stream_new_from_data(
      bytes->data(), static_cast<gssize>(bytes->size()), [](gpointer) {});
  g_object_set_data_full(G_OBJECT(stream), "vornel-bytes", bytes,
                         [](gpointer p) { delete static_cast<std::string*>(p); });
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(bytes->size()));
  webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response);
  // The request holds its own references by now; these two drop the ones made here.
  g_object_unref(response);
  g_object_unref(stream);
}

void on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* view_data = static_cast<ViewData*>(data);
  PageMessage message;
  message.window = view_data->label;
  const char* uri = webkit_web_view_get_uri(view_data->view);
  // This tells whether the view's top-level page is the app's, not which frame posted the message.
  message.app_origin = uri != nullptr && is_app_uri(uri);
  // Any frame can post here; the bridge refuses a message without the token on its first bytes,
  // before any parse, so a foreign frame costs little more than this conversion.
  char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  // A value that is not a string becomes an empty text, so the hook still runs and the page still
  // gets its reply.
  message.text = text ? text : "";
  JSCContext* js = jsc_value_get_context(value);
  // The answer may come long after this handler returns, so the context and the reply are each
  // kept by a reference that the lambda gives up. That is why it must be called exactly once:
  // without a call both leak and the page waits on, and a second call would release them twice.
  g_object_ref(js);
  webkit_script_message_reply_ref(reply);
  view_data->views->hooks().on_page_message(message, [reply, js](std::string answer_text) {
    JSCValue* answer = jsc_value_new_string(js, answer_text.c_str());
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
  });
  // Freed only after the hook has returned, as the message may point into this buffer; a hook that
  // answers later must copy what it needs.
  g_free(text);
}

void hand_to_desktop(GtkWebViews* views, const std::string& uri) {
  // The opener refuses the same URLs, but checking first drops them without an error in the log.
  if (!is_openable_url(uri)) return;
  if (auto opened = views->urls().open(uri); !opened) {
    log_error("[Desktop]", fmt::format("Couldn't open link: {}", escape_for_log(opened.error())));
  }
}

// A scheme missing here, such as mailto:, is stopped at the navigation request and handed to the
// desktop without any load.
bool may_load_in_a_frame(std::string_view uri) {
  return is_app_uri(uri) || uri.starts_with("https://") || uri.starts_with("http://") || uri == "about:blank" ||
         uri.starts_with("about:srcdoc") || uri.starts_with("data:") || uri.starts_with("blob:");
}

// Navigation requests do not say which frame they are for, so embeds may load other sites, and the
// top level is held to the app at its response: whatever else it would show goes to the desktop.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto* views = static_cast<ViewData*>(data)->views;
  // FALSE leaves the decision to WebKit, which goes on with the load; TRUE says it was made here.
  // A click on an https link in the top frame passes the navigation step below, comes back here as
  // the main frame's response, and is then ignored and opened on the desktop. The same link inside
  // an embed is not a main-frame response and loads in place.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response_decision)) return FALSE;
    const char* raw = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response_decision));
    const std::string uri = raw ? raw : "";
    if (is_app_uri(uri)) return FALSE;
    webkit_policy_decision_ignore(decision);
    hand_to_desktop(views, uri);
    return TRUE;
  }
  auto* navigation =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(navigation));
  const std::string uri = raw ? raw : "";
  // A request for a new window never passes, whatever its address: web links open on the desktop,
  // and an app address is dropped because it is not openable.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && may_load_in_a_frame(uri)) return FALSE;
  webkit_policy_decision_ignore(decision);
  hand_to_desktop(views, uri);
  return TRUE;
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  const char* uri = webkit_web_view_get_uri(view);
  // Capture and the listing of devices are granted while the view's top-level page is the app's.
  // Other kinds of request are denied, and so is a view that has no address yet.
  const bool media = WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) ||
                     WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request);
  if (media && uri != nullptr && is_app_uri(uri)) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // At commit the new page has replaced the old one, so the hook also runs for a reload, but not
  // for a load that fails before that.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const auto* view_data = static_cast<ViewData*>(data);
  const auto& hook = view_data->views->hooks().on_page_load_started;
  if (hook) hook(view_data->label);
}

bool is_edit_action(WebKitContextMenuAction action) {
  return action == WEBKIT_CONTEXT_MENU_ACTION_CUT || action == WEBKIT_CONTEXT_MENU_ACTION_COPY ||
         action == WEBKIT_CONTEXT_MENU_ACTION_PASTE || action == WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL;
}

// The page's own contextmenu handler has run by now and kept the event. Inside editable text the
// engine's menu keeps its editing actions only; anywhere else the page decides alone, so no
// engine menu offers navigation or reload.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit, gpointer) {
  // TRUE keeps the engine's menu from showing.
  if (!webkit_hit_test_result_context_is_editable(hit)) return TRUE;
  keep_edit_actions(menu);
  // If no editing action was left, the menu is suppressed rather than shown empty.
  return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

std::string start_url(const WindowDefinition& definition) {
  std::string url = kAppOrigin;
  if (!definition.url.starts_with('/')) url += '/';
  return url + definition.url;
}

// The watch script below spells this handler name out, so the two must change together.
constexpr const char* kThemeColourHandler = "vornelThemeColour";
constexpr const char* kThemeColourListener = "vornel-theme-colour";

// Painting on the CPU, the engine never reports the page's theme colour, so the top frame tells
// the shell when its theme-color meta changes. Any frame could post that message, so the shell
// takes none of it: it reads the colour from the top document itself.
constexpr const char* kThemeColourWatch = R"js((() => {
  const handler = window.webkit.messageHandlers.vornelThemeColour;
  let last = null;
  const check = () => {
    const meta = document.querySelector('meta[name="theme-color"]');
    const colour = meta ? meta.content : '';
    if (colour !== last) {
      last = colour;
      handler.postMessage('');
    }
  };
  const observer = new MutationObserver(check);
  document.addEventListener('DOMContentLoaded', () => {
    observer.observe(document.head, { subtree: true, childList: true, attributes: true, attributeFilter: ['content', 'name'] });
    check();
  }, { once: true });
})();)js";

// Runs as the body of a function, hence the bare return. A page without the meta answers an empty
// text, which later fails to parse and so means no colour.
constexpr const char* kReadThemeColour =
    "const meta = document.querySelector('meta[name=\"theme-color\"]'); return meta ? meta.content : '';";

// An empty optional tells the listener that the page has no usable colour. A view without a
// listener is skipped.
void tell_theme_colour(WebKitWebView* view, std::optional<GdkRGBA> colour) {
  const auto* listener = static_cast<ThemeColourListener*>(g_object_get_data(G_OBJECT(view), kThemeColourListener));
  if (listener != nullptr) (*listener)(colour);
}

void on_engine_theme_colour(WebKitWebView* view, GParamSpec*, gpointer) {
  GdkRGBA colour;
  // The colour is filled in only when the getter answers TRUE, so it is not read otherwise.
  tell_theme_colour(view, webkit_web_view_get_theme_color(view, &colour) ? std::optional(colour) : std::nullopt);
}

void on_page_theme_colour_read(GObject* source, GAsyncResult* result, gpointer) {
  auto* view = WEBKIT_WEB_VIEW(source);
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(view, result, nullptr);
  // The script failed or could not run: the listener hears nothing and keeps the last colour it
  // was told.
  if (value == nullptr) return;
  std::optional<GdkRGBA> colour;
  if (jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    GdkRGBA parsed;
    // "#336699" parses to 0.2, 0.4, 0.6 with full alpha; text that is no colour leaves the
    // optional empty.
    if (text != nullptr && gdk_rgba_parse(&parsed, text)) colour = parsed;
    g_free(text);
  }
  g_object_unref(value);
  tell_theme_colour(view, colour);
}

// The message is only a nudge and its content is ignored. The colour is read in a second,
// asynchronous step, so it is the one the page has when the script runs.
void on_page_theme_colour_changed(WebKitUserContentManager*, gpointer, gpointer data) {
  auto* view = static_cast<ViewData*>(data)->view;
  webkit_web_view_call_async_javascript_function(view, kReadThemeColour, -1, nullptr, nullptr, nullptr, nullptr,
                                                 on_page_theme_colour_read, nullptr);
}

}  // namespace

// A second call for the same view replaces the first listener and deletes it. The current colour
// is not reported here; the listener first hears of the next change.
void listen_for_theme_colour(WebKitWebView* view, ThemeColourListener listener) {
  g_object_set_data_full(G_OBJECT(view), kThemeColourListener, new ThemeColourListener(std::move(listener)),
                         [](gpointer p) { delete static_cast<ThemeColourListener*>(p); });
}

void keep_edit_actions(WebKitContextMenu* menu) {
  // Collected first and removed afterwards, since removing an item changes the list being walked.
  // Separators have no editing action and go as well.
  std::vector<WebKitContextMenuItem*> dropped;
  for (GList* it = webkit_context_menu_get_items(menu); it != nullptr; it = it->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(it->data);
    if (!is_edit_action(webkit_context_menu_item_get_stock_action(item))) dropped.push_back(item);
  }
  for (WebKitContextMenuItem* item : dropped) webkit_context_menu_remove(menu, item);
}

// The caller owns the returned reference.
WebKitWebContext* make_web_context(const AppContext& context, const std::filesystem::path& web_data_dir) {
  const std::string base = web_data_dir.string();
  const std::string cache = (web_data_dir / "cache").string();
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", base.c_str(),
                                                                   "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  // The store is passed as a bare pointer with no destroy callback, so context.assets must outlive
  // the web context. The cast only fits the C signature: serve_app_request reads it as const
  // again.
  webkit_web_context_register_uri_scheme(web_context, kAppScheme, serve_app_request,
                                         const_cast<AssetStore*>(&context.assets), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  // Pages under the scheme count as secure content, and requests to it may take part in CORS.
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
  return web_context;
}

// The render node is looked for once, so all views of this object paint the same way. The opener
// is kept by reference and must outlive it.
GtkWebViews::GtkWebViews(const AppContext& context, WebViewSettings settings, UrlOpener& urls, WebViewHooks hooks)
    : settings_(std::move(settings)), urls_(urls), hooks_(std::move(hooks)), paint_on_cpu_(!has_render_node(kRenderNodeDir)) {
  assert_main_thread();
  web_context_ = make_web_context(context, settings_.web_data_dir);
}

GtkWebViews::~GtkWebViews() {
  if (web_context_) g_object_unref(web_context_);
}

// views_ and process_owner_ hold no references, so a view has to be forgotten when it goes, or
// deliver_event and make_view would use a dead pointer. An unknown label is ignored.
void GtkWebViews::forget(std::string_view label) {
  assert_main_thread();
  if (auto it = views_.find(label); it != views_.end()) {
    // With no owner left, the next make_view builds its view on the web context and makes that one
    // the new owner.
    if (it->second == process_owner_) process_owner_ = nullptr;
    views_.erase(it);
  }
}

WebKitWebView* GtkWebViews::make_view(const WindowDefinition& definition) {
  assert_main_thread();
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Both injected scripts are limited to the app's own pages and to the top frame, so a foreign
  // page gets neither.
  const std::string allow = std::string(kAppOrigin) + "/*";
  const char* allow_list[] = {allow.c_str(), nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(settings_.bridge_user_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  // The content manager must be handed over when the view is built, but its handlers need this
  // data, so it is made first with a null view. The pointer is filled in below, before the load
  // starts and any page can post.
  auto* data = new ViewData{this, definition.label, nullptr};
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler, nullptr);
  // The signal's detail is the handler name, so this connection receives the bridge's messages and
  // not those of the theme colour handler.
  g_signal_connect_data(content, fmt::format("script-message-with-reply-received::{}", kBridgeHandler).c_str(),
                        G_CALLBACK(on_script_message), data, nullptr, GConnectFlags{});

  // The page's settings go in with the view: a view made to composite through OpenGL that is
  // switched to painting on the CPU afterwards never draws.
  WebKitSettings* settings = webkit_settings_new();
  // These make the calls available to pages; each use of a camera or microphone still goes through
  // on_permission_request.
  webkit_settings_set_enable_webrtc(settings, TRUE);
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, settings_.page_console_to_stdout);
  // The watch script replaces the engine's theme colour signal, which is connected further down
  // only when the GPU paints, so a view has one source of colour and not two.
  if (paint_on_cpu_) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    WebKitUserScript* watch = webkit_user_script_new(kThemeColourWatch, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content, watch);
    webkit_user_script_unref(watch);
    webkit_user_content_manager_register_script_message_handler(content, kThemeColourHandler);
    g_signal_connect_data(content, fmt::format("script-message-received::{}", kThemeColourHandler).c_str(),
                          G_CALLBACK(on_page_theme_colour_changed), data, nullptr, GConnectFlags{});
  }

  // One web process for all windows: the overlay, hidden most of the time, costs no process of its
  // own. A related view takes the first view's context too.
  auto* view = process_owner_ != nullptr
                   ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", process_owner_,
                                                  "user-content-manager", content, "settings", settings, nullptr))
                   : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                                  "user-content-manager", content, "settings", settings, nullptr));
  // The first view becomes the one that later views are related to, until forget clears it.
  if (process_owner_ == nullptr) process_owner_ = view;
  g_object_unref(content);
  g_object_unref(settings);
  data->view = view;
  // From here the view frees the data. The content manager's handlers use the same pointer, so it
  // must not be freed anywhere else.
  g_object_set_data_full(G_OBJECT(view), "vornel-view", data, [](gpointer p) { delete static_cast<ViewData*>(p); });
  if (!paint_on_cpu_) g_signal_connect(view, "notify::theme-color", G_CALLBACK(on_engine_theme_colour), nullptr);

  if (definition.transparent) {
    // Zero alpha lets what lies behind the page show wherever the page paints nothing.
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &clear);
  }
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), data);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), data);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), data);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  // Started after the handlers are connected and data->view is set, so even the first navigation
  // passes through on_decide_policy.
  webkit_web_view_load_uri(view, start_url(definition).c_str());
  views_[definition.label] = view;
  return view;
}

// An event for an unknown label is dropped, and so is one for a page without the bridge, as the
// script checks for it. No callback is given, so a failure in the page is not reported here.
void GtkWebViews::deliver_event(std::string_view label, const EventDelivery& delivery) {
  assert_main_thread();
  auto it = views_.find(label);
  if (it == views_.end()) return;
  // The call's arguments take numbers, texts and dictionaries only, so the handler list goes as
  // JSON text too; the page's bridge parses both with the built-ins it captured.
  const std::string event(delivery.event);
  // Handlers 3 and 7 travel as the text "[3,7]".
  const std::string handlers = Json(std::vector<std::int64_t>(delivery.handlers.begin(), delivery.handlers.end())).dump();
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&args, "{sv}", "event", g_variant_new_string(event.c_str()));
  g_variant_builder_add(&args, "{sv}", "handlers", g_variant_new_string(handlers.c_str()));
  // The payload is a view that need not end in a zero byte, so it is copied by length; the variant
  // takes over the copy and frees it.
  g_variant_builder_add(&args, "{sv}", "payload",
                        g_variant_new_take_string(g_strndup(delivery.payload_json.data(), delivery.payload_json.size())));
  // The dictionary's keys become the script's variables event, handlers and payload. Passed as
  // values and not pasted into the source, their text needs no escaping. The call also takes over
  // the floating variant from the builder.
  webkit_web_view_call_async_javascript_function(
      it->second, "const bridge = window.__DESKTOP_BRIDGE__; if (bridge) bridge.__deliver(event, handlers, payload);",
      -1, g_variant_builder_end(&args), nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace vornel
