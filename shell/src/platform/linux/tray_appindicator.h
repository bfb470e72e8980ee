#pragma once
#include <filesystem>
#include <optional>

#include "platform/tray.h"

namespace vornel {

// The desktop's indicator service: a menu only (no click event, no tooltip). Main thread only.
class AppIndicatorTray final : public TrayPort {
 public:
  // The indicator reads its image from a file: it goes into `icon_dir` (made private), or without
  // one into a fresh folder of an unguessable name in the temporary directory.
  explicit AppIndicatorTray(std::optional<std::filesystem::path> icon_dir) : icon_dir_(std::move(icon_dir)) {}
  Result<void> create(const TraySpec& spec) override;

 private:
  std::optional<std::filesystem::path> icon_dir_;
  TraySpec spec_;
};

}  // namespace vornel
