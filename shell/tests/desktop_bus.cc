// The desktop services the shell suite's session bus lacks: a StatusNotifier watcher with a host
// (so the tray may be built) and a notification server. Prints one line per event on stdout:
// "READY", "ITEM <bus name> <object path>" for each registered tray item, and
// "NOTIFY {json}" with the app name, summary and body of each notification, as received.
// "--no-watcher" leaves the watcher out, as on a desktop without a tray host.
#include <gio/gio.h>
#include <glib-unix.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

namespace {

// GDBus checks incoming calls against this description before on_watcher_call sees them, so the
// handlers can rely on the argument types given here.
constexpr const char* kWatcherXml = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)";

// The position of Notify's arguments matters: on_notifications_call reads them by index, with the
// app name at 0, the summary at 3 and the body at 4.
constexpr const char* kNotificationsXml = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>)";

// Names asked for but not yet owned; READY is printed when it falls to zero.
int pending_names = 0;
std::string items;  // the last registered item, "<bus name><path>"
// Starts at 1 because the notification protocol doesn't allow 0 as an id.
guint next_id = 1;

// Flushes after each line: stdout into a pipe is fully buffered, and a reader waiting for READY
// would otherwise wait on.
void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Registering a host needs no work here, so it gets just the empty reply at the end.
void on_watcher_call(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                     GVariant* params, GDBusMethodInvocation* call, gpointer) {
  if (std::strcmp(method, "RegisterStatusNotifierItem") == 0) {
    const gchar* service = nullptr;
    // "&s" borrows the string from params, so it isn't freed and must not be kept beyond this
    // call.
    g_variant_get(params, "(&s)", &service);
    // An item names either its object path (on the caller's connection) or a bus name.
    const bool is_path = service[0] == '/';
    // A call from ":1.42" with "/tray/item" gives ":1.42" and "/tray/item"; with
    // "org.example.Item" it gives that name and "/StatusNotifierItem".
    const std::string name = is_path ? sender : service;
    const std::string path = is_path ? service : "/StatusNotifierItem";
    items = name + path;
    say("ITEM " + name + " " + path);
    // With no destination the signal goes out to all subscribers. The new variant is floating and
    // the call takes it over, so nothing is released here.
    g_dbus_connection_emit_signal(bus, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                  "StatusNotifierItemRegistered", g_variant_new("(s)", items.c_str()), nullptr);
  }
  // Each call needs exactly one reply, or its caller waits until it times out.
  g_dbus_method_invocation_return_value(call, nullptr);
}

GVariant* on_watcher_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                              GError**, gpointer) {
  // Reports a host although none has registered, which is what lets a program decide to show its
  // tray icon.
  if (std::strcmp(property, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
  if (std::strcmp(property, "ProtocolVersion") == 0) return g_variant_new_int32(0);
  const gchar* none[] = {nullptr};
  // Whatever is neither of the two properties above is the item list. Both arrays end in a null,
  // which the length of -1 relies on, and the variant copies the strings.
  const gchar* one[] = {items.c_str(), nullptr};
  return g_variant_new_strv(items.empty() ? none : one, -1);
}

void on_notifications_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                           GVariant* params, GDBusMethodInvocation* call, gpointer) {
  if (std::strcmp(method, "Notify") == 0) {
    const gchar* app = nullptr;
    const gchar* summary = nullptr;
    const gchar* body = nullptr;
    g_variant_get_child(params, 0, "&s", &app);
    g_variant_get_child(params, 3, "&s", &summary);
    g_variant_get_child(params, 4, "&s", &body);
    // dump() escapes line breaks inside the texts, so a body of several lines still takes one
    // output line.
    say("NOTIFY " + nlohmann::json{{"app", app}, {"summary", summary}, {"body", body}}.dump());
    // Hands out a new id each time, even if the caller asked to replace an earlier notification.
    g_dbus_method_invocation_return_value(call, g_variant_new("(u)", next_id++));
  } else if (std::strcmp(method, "GetCapabilities") == 0) {
    // Claiming body-markup tells clients that they may send markup, so the body printed above
    // shows whether they escape plain text.
    const gchar* caps[] = {"body", "body-markup", nullptr};
    g_dbus_method_invocation_return_value(call, g_variant_new("(^as)", caps));
  } else if (std::strcmp(method, "GetServerInformation") == 0) {
    g_dbus_method_invocation_return_value(call, g_variant_new("(ssss)", "vornel-test", "vornel", "1", "1.2"));
  } else {
    g_dbus_method_invocation_return_value(call, nullptr);
  }
}

// The empty third slot is the property setter; the watcher's properties are all read-only, and the
// notification interface has none.
const GDBusInterfaceVTable kWatcherVtable = {on_watcher_call, on_watcher_property, nullptr, {}};
const GDBusInterfaceVTable kNotificationsVtable = {on_notifications_call, nullptr, nullptr, {}};

// Passed to on_bus as a bare pointer, so it has to outlive the main loop's callbacks.
struct Service {
  const char* name;
  const char* path;
  const char* xml;
  const GDBusInterfaceVTable* vtable;
};

// Runs once the connection is there but before the name is requested, so the object already
// answers when others see the name.
void on_bus(GDBusConnection* bus, const gchar*, gpointer data) {
  const auto* service = static_cast<const Service*>(data);
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(service->xml, nullptr);
  g_dbus_connection_register_object(bus, service->path, node->interfaces[0], service->vtable, nullptr, nullptr,
                                    nullptr);
  // The registration holds its own reference to the interface description, so the parsed node can
  // go.
  g_dbus_node_info_unref(node);
}

void on_name(GDBusConnection*, const gchar*, gpointer) {
  // The callbacks run from the main loop, which starts after main() has counted all the names, so
  // zero can't be reached early.
  if (--pending_names == 0) say("READY");
}

// Also called when the name can't be taken at all, for example because another process owns it;
// the exit status of 1 then tells the caller that the service isn't there.
void on_name_lost(GDBusConnection*, const gchar* name, gpointer) {
  say(std::string("LOST ") + name);
  std::exit(1);
}

// GLib calls this from the main loop and not inside the signal handler, so ordinary GLib calls are
// allowed here.
gboolean on_term(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  const bool watcher = !(argc > 1 && std::strcmp(argv[1], "--no-watcher") == 0);
  // Static because the bus callbacks keep pointers into it.
  static const Service services[] = {
      {"org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", kWatcherXml, &kWatcherVtable},
      {"org.freedesktop.Notifications", "/org/freedesktop/Notifications", kNotificationsXml, &kNotificationsVtable},
  };
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  for (const auto& service : services) {
    // Recognises the watcher by its place in the array, so it has to stay first.
    if (!watcher && &service == &services[0]) continue;
    ++pending_names;
    g_bus_own_name(G_BUS_TYPE_SESSION, service.name, G_BUS_NAME_OWNER_FLAGS_NONE, on_bus, on_name, on_name_lost,
                   const_cast<Service*>(&service), nullptr);
  }
  g_unix_signal_add(SIGTERM, on_term, loop);
  g_unix_signal_add(SIGINT, on_term, loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  return 0;
}
