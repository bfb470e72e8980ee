#include "platform/gtk/linux_services.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fmt/core.h>
#include <glib.h>

namespace vornel {

Result<void> SpawnProcessRunner::spawn_detached(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  GPid pid = 0;
  GError* error = nullptr;
  const GSpawnFlags flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                                     G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
  if (!g_spawn_async(nullptr, argv.data(), nullptr, flags, nullptr, nullptr, &pid, &error)) {
    std::string text = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    return fail(fmt::format("Failed to start {}: {}", program, text));
  }
  g_child_watch_add(pid, [](GPid child, gint, gpointer) { g_spawn_close_pid(child); }, nullptr);
  return {};
}

Result<std::string> desktop_entry_exec(const std::filesystem::path& program) {
  // Inside double quotes the desktop-entry format reserves ", `, $ and \, each escaped by a backslash;
  // the key-file layer then doubles every backslash.
  std::string quoted = "\"";
  for (char c : program.string()) {
    // A line break would end the entry's line and start a key of the path's choosing.
    if (static_cast<unsigned char>(c) < 0x20) return fail("the program path holds a control character");
    if (c == '\\') {
      quoted += "\\\\\\\\";
      continue;
    }
    if (c == '"' || c == '`' || c == '$') quoted += "\\\\";
    if (c == '%') {
      quoted += "%%";
      continue;
    }
    quoted += c;
  }
  quoted += "\"";
  return Result<std::string>(quoted);
}

Result<bool> XdgAutostart::is_enabled() {
  std::error_code ec;
  if (!std::filesystem::exists(entry_path_, ec)) return false;
  std::ifstream in(entry_path_);
  if (!in) return fail(fmt::format("Couldn't read {}", entry_path_.string()));
  std::string line;
  while (std::getline(in, line)) {
    if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
  }
  return true;
}

Result<void> XdgAutostart::set_enabled(bool enabled) {
  std::error_code ec;
  if (!enabled) {
    std::filesystem::remove(entry_path_, ec);
    if (ec) return fail(fmt::format("Couldn't remove {}: {}", entry_path_.string(), ec.message()));
    return {};
  }
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return fail(fmt::format("Couldn't find the program's own path: {}", ec.message()));
  auto exec = desktop_entry_exec(program);
  if (!exec) return fail(exec.error());
  std::filesystem::create_directories(entry_path_.parent_path(), ec);
  std::ostringstream entry;
  entry << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=" << product_name_ << "\n"
        << "Exec=" << *exec << "\n"
        << "Terminal=false\n"
        << "X-GNOME-Autostart-enabled=true\n";
  auto temp = entry_path_;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << entry.str();
    if (!out.flush()) return fail(fmt::format("Couldn't write {}", entry_path_.string()));
  }
  std::filesystem::rename(temp, entry_path_, ec);
  if (ec) return fail(fmt::format("Couldn't write {}: {}", entry_path_.string(), ec.message()));
  return {};
}

Result<std::filesystem::path> xdg_base_dir(const char* variable, const char* home_fallback) {
  if (const char* value = std::getenv(variable); value && value[0] == '/') return std::filesystem::path(value);
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return fail(fmt::format("neither {} nor HOME is set", variable));
  return std::filesystem::path(home) / home_fallback;
}

Result<std::filesystem::path> XdgPaths::config_dir() {
  auto base = xdg_base_dir("XDG_CONFIG_HOME", ".config");
  if (!base) return base;
  return *base / identifier_;
}

Result<std::filesystem::path> XdgPaths::web_data_dir() {
  auto base = xdg_base_dir("XDG_DATA_HOME", ".local/share");
  if (!base) return base;
  return *base / identifier_;
}

}  // namespace vornel
