#pragma once
// Whether the machine has a GPU that draws: a DRM render node.
#include <filesystem>

namespace vornel {

inline constexpr const char* kRenderNodeDir = "/dev/dri";

// True when `dri_dir` holds a render node ("renderD<n>"). Without one, OpenGL runs on the CPU
// (Mesa's software rasteriser), so painting through it gains nothing over painting on the CPU.
bool has_render_node(const std::filesystem::path& dri_dir);

}  // namespace vornel
