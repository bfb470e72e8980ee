/*
 * Puts an icon with a menu into the desktop's tray through the indicator service. Creation runs in
 * a fixed order: check the pixel count, ask the session bus whether anything draws tray icons,
 * write the pixels to a PNG file, build the GTK menu, then give file and menu to the indicator. A
 * failing step ends creation with a text. Clicks come back later through a GTK signal that reads
 * the spec stored in the tray object, so that object has to outlive the menu.
 */
#include "platform/linux/tray_appindicator.h"

#include <libayatana-appindicator/app-indicator.h>

#include <fmt/core.h>
#include <gtk/gtk.h>

#include "base/files.h"
#include "base/main_thread.h"

namespace vornel {

namespace {

// `data` is the tray's own spec and the id is the string create() attached to the item. With no
// callback set, or no id on the item, the click does nothing.
void on_item_activate(GtkMenuItem* item, gpointer data) {
  const auto* spec = static_cast<const TraySpec*>(data);
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "vornel-id"));
  if (spec->on_menu_item && id) spec->on_menu_item(id);
}

Result<std::filesystem::path> icon_folder(const std::optional<std::filesystem::path>& preferred) {
  if (!preferred) return make_temporary_folder("vornel-tray-");
  if (auto made = make_private_folder(*preferred); !made) return fail(made.error());
  return *preferred;
}

Result<std::filesystem::path> write_icon(const TraySpec& spec, const std::optional<std::filesystem::path>& preferred) {
  auto dir = icon_folder(preferred);
  if (!dir) return fail(fmt::format("cannot write the tray image: {}", dir.error()));
  // The pixbuf borrows the pixels instead of copying them (no destroy function is given), so they
  // must stay alive until the unref below. A row is icon_size * 4 bytes: 128 for a 32-pixel icon.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(spec.icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, spec.icon_size,
                                               spec.icon_size, spec.icon_size * 4, nullptr, nullptr);
  gchar* png = nullptr;
  gsize png_size = 0;
  GError* error = nullptr;
  const bool encoded = gdk_pixbuf_save_to_buffer(pixbuf, &png, &png_size, "png", &error, nullptr);
  g_object_unref(pixbuf);
  if (!encoded) {
    // Copied into a string first, because freeing the error frees its message too.
    std::string text = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    return fail(fmt::format("cannot write the tray image: {}", text));
  }
  const auto path = *dir / "vornel-tray.png";
  auto written = replace_file_durably(path, std::string_view(png, png_size), 0600);
  // Freed before the result is looked at, so that success and failure both release the buffer.
  g_free(png);
  if (!written) return fail(fmt::format("cannot write the tray image: {}", written.error()));
  return path;
}

constexpr int kWatcherTimeoutMs = 2000;
constexpr const char* kNoTrayHost =
    "the desktop shows no tray icons (no StatusNotifier host on the session bus, as on many Wayland "
    "desktops), so a window hidden to the tray could not be brought back";

// The indicator registers with the desktop's StatusNotifier watcher; without a host behind it the
// icon is never drawn, and a window hidden to it would be lost.
Result<void> check_tray_host() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    const std::string reason = error != nullptr ? error->message : "unknown error";
    if (error != nullptr) g_error_free(error);
    return fail(fmt::format("{} (no session bus: {})", kNoTrayHost, reason));
  }
  // Blocks the main thread for two seconds at most. NO_AUTO_START keeps the question from
  // launching a watcher that isn't running; its absence then counts as no host.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered"),
      G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kWatcherTimeoutMs, nullptr, &error);
  g_object_unref(bus);
  if (reply == nullptr) {
    if (error != nullptr) g_error_free(error);
    return fail(kNoTrayHost);
  }
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  // The type is checked first because g_variant_get_boolean may only be called on a boolean; a
  // property of another type counts as no host.
  const bool registered = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
  g_variant_unref(value);
  g_variant_unref(reply);
  if (!registered) return fail(kNoTrayHost);
  return {};
}

}  // namespace

Result<void> AppIndicatorTray::create(const TraySpec& spec) {
  assert_main_thread();
  // Four bytes per pixel: a 32 by 32 icon needs exactly 4096. The encoder reads by icon_size
  // alone, so a shorter buffer would be read past its end.
  if (spec.icon_rgba.size() != static_cast<std::size_t>(spec.icon_size * spec.icon_size * 4)) {
    return fail("default_window_icon() returned None — cannot build tray icon");
  }
  // Asked before the image is written, so a desktop without a host gets no file.
  if (auto host = check_tray_host(); !host) return host;
  // The menu signals keep a pointer to this copy, not to the caller's spec. The pixels are only a
  // view even here, and they are read before this call returns.
  spec_ = spec;
  auto icon = write_icon(spec_, icon_dir_);
  if (!icon) return fail(icon.error());

  GtkWidget* menu = gtk_menu_new();
  for (const auto& entry : spec_.menu) {
    GtkWidget* item = entry.id.empty() ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label(entry.text.c_str());
    if (!entry.id.empty()) {
      // The item owns its copy of the id and frees it with g_free when it is destroyed.
      g_object_set_data_full(G_OBJECT(item), "vornel-id", g_strdup(entry.id.c_str()), g_free);
      g_signal_connect(item, "activate", G_CALLBACK(on_item_activate), &spec_);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  gtk_widget_show_all(menu);

  AppIndicator* indicator =
      app_indicator_new("com.vornel.app", icon->c_str(), APP_INDICATOR_CATEGORY_COMMUNICATIONS);
  if (indicator == nullptr) return fail("the desktop refused the tray icon");
  app_indicator_set_title(indicator, spec_.tooltip.c_str());
  app_indicator_set_menu(indicator, GTK_MENU(menu));
  // A new indicator starts out passive, which hides it; this is what makes it appear.
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  return {};
}

}  // namespace vornel
