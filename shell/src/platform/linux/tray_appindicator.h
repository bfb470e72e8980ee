#pragma once
#include <filesystem>

#include "platform/tray.h"

namespace vornel {

// The desktop's indicator service: a menu only (no click event, no tooltip). Main thread only.
class AppIndicatorTray final : public TrayPort {
 public:
  explicit AppIndicatorTray(std::filesystem::path icon_dir) : icon_dir_(std::move(icon_dir)) {}
  Result<void> create(const TraySpec& spec) override;

 private:
  std::filesystem::path icon_dir_;
  TraySpec spec_;
};

}  // namespace vornel
