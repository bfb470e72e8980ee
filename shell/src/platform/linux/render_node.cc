/*
 * Scans a folder for a name starting with "renderD"; a missing or unreadable folder counts as
 * having none.
 */
#include "platform/linux/render_node.h"

#include <system_error>

namespace vornel {

bool has_render_node(const std::filesystem::path& dri_dir) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(dri_dir, error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

}  // namespace vornel
