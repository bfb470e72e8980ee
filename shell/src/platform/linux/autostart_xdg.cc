/*
 * Turns start-at-login on and off by writing or deleting one desktop entry file, so the file
 * itself is the only record of the setting. Enabling looks up the running program's path, quotes
 * it through desktop_entry_exec and replaces the whole entry; querying reads the same file back
 * line by line.
 */
#include "platform/linux/autostart_xdg.h"

#include <fstream>
#include <sstream>

#include <fmt/core.h>

#include "base/files.h"
#include "base/text.h"

namespace vornel {

Result<std::string> desktop_entry_exec(const std::filesystem::path& program) {
  // Inside double quotes the desktop-entry format reserves ", `, $ and \, each escaped by a backslash;
  // the key-file layer then doubles every backslash.
  std::string quoted = "\"";
  // For example, /opt/a$b/100% becomes "/opt/a\\$b/100%%".
  for (char c : program.string()) {
    // A line break would end the entry's line and start a key of the path's choosing.
    if (static_cast<unsigned char>(c) < 0x20) return fail("the program path holds a control character");
    // Four backslashes stand for one: the key-file layer halves them to two, and the quoting rules
    // then halve those to one.
    if (c == '\\') {
      quoted += "\\\\\\\\";
      continue;
    }
    if (c == '"' || c == '`' || c == '$') quoted += "\\\\";
    // A single % would start a field code such as %f, so a literal one is doubled.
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
    // An entry can be present and still switched off by either of these keys, so the file's
    // existence alone doesn't settle the answer.
    if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
  }
  return true;
}

Result<void> XdgAutostart::set_enabled(bool enabled) {
  std::error_code ec;
  if (!enabled) {
    // Removing an entry that isn't there sets no error, so disabling twice succeeds.
    std::filesystem::remove(entry_path_, ec);
    if (ec) return fail(fmt::format("Couldn't remove {}: {}", entry_path_.string(), ec.message()));
    return {};
  }
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return fail(fmt::format("Couldn't find the program's own path: {}", ec.message()));
  auto exec = desktop_entry_exec(program);
  if (!exec) return fail(exec.error());
  std::filesystem::create_directories(entry_path_.parent_path(), ec);
  if (ec) {
    return fail(fmt::format("Couldn't create {}: {}", entry_path_.parent_path().string(), os_error_text(ec.value())));
  }
  std::ostringstream entry;
  entry << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=" << product_name_ << "\n"
        << "Exec=" << *exec << "\n"
        << "Terminal=false\n"
        << "X-GNOME-Autostart-enabled=true\n";
  if (auto written = replace_file_durably(entry_path_, entry.str(), 0644); !written) {
    return fail(fmt::format("Couldn't write the login item: {}", written.error()));
  }
  return {};
}

}  // namespace vornel
