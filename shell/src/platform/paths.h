#pragma once
#include <filesystem>

#include "base/result.h"

namespace vornel {

class Paths {
 public:
  virtual ~Paths() = default;
  // The application's per-user configuration folder (it also holds the desktop settings file).
  virtual Result<std::filesystem::path> config_dir() = 0;
  // Where the web views keep local storage and other site data.
  virtual Result<std::filesystem::path> web_data_dir() = 0;
  // A folder of this user's own for the shell's debug logs; other users cannot reach it.
  virtual Result<std::filesystem::path> log_dir() = 0;
};

}  // namespace vornel
