#pragma once
#include <filesystem>
#include <string>

#include "platform/autostart.h"

namespace vornel {

// An XDG autostart entry, $XDG_CONFIG_HOME/autostart/<id>.desktop.
class XdgAutostart final : public Autostart {
 public:
  XdgAutostart(std::filesystem::path entry_path, std::string product_name)
      : entry_path_(std::move(entry_path)), product_name_(std::move(product_name)) {}
  Result<bool> is_enabled() override;
  Result<void> set_enabled(bool enabled) override;

 private:
  std::filesystem::path entry_path_;
  std::string product_name_;
};

// The desktop-entry `Exec=` value for a program path, quoted so spaces and specials survive.
Result<std::string> desktop_entry_exec(const std::filesystem::path& program);

}  // namespace vornel
