#pragma once
// desktop_settings.json: the shell's own two preferences, close-to-tray and start-minimized.
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/result.h"

namespace vornel {

struct Shell;
struct ShellFlags;
class Paths;

std::optional<std::filesystem::path> desktop_settings_path(Paths& paths);

// Reads any JSON text; only boolean values of the two keys count. Missing or broken files keep the defaults.
void apply_desktop_settings_text(ShellFlags& flags, std::string_view text);
void load_desktop_settings(Shell& shell);

// Replaces the file as a whole and durably, so a crash mid-write cannot leave half a file.
Result<void> save_desktop_settings(Shell& shell);

}  // namespace vornel
