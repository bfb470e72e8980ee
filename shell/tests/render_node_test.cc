// Whether a folder of DRM devices holds a render node.
#include <stdlib.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/render_node.h"

namespace vornel {
namespace {

namespace fs = std::filesystem;

// mkdtemp writes the folder's final name over the six X characters, so it needs a writable string.
// The caller removes the folder.
fs::path fresh_folder() {
  std::string name = (fs::temp_directory_path() / "vornel-dri-XXXXXX").string();
  if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return name;
}

// A card entry alone is not enough, and "renderD" must stand at the start of the name, so
// "xrenderD128" does not count.
TEST(RenderNode, FoundOnlyByItsName) {
  struct Case {
    std::vector<std::string> entries;
    bool expected;
  };
  const std::vector<Case> cases = {
      {{}, false},
      {{"card0"}, false},
      {{"by-path", "card0", "renderD128"}, true},
      {{"renderD129"}, true},
      {{"xrenderD128"}, false},
  };
  for (const auto& c : cases) {
    const fs::path dir = fresh_folder();
    // Plain files stand in for devices, so a match can rest on the name alone.
    for (const auto& entry : c.entries) std::ofstream(dir / entry).put('\n');
    EXPECT_EQ(has_render_node(dir), c.expected) << ::testing::PrintToString(c.entries);
    fs::remove_all(dir);
  }
}

// A missing folder answers false and does not throw.
TEST(RenderNode, NoneWithoutTheFolder) {
  const fs::path dir = fresh_folder();
  EXPECT_FALSE(has_render_node(dir / "missing"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vornel
