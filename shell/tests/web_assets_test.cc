// The web client as embedded by this build, checked against the folder it was packed from.
#include <gtest/gtest.h>

#include <cstdlib>

#include "embedded_web_assets.h"
#include "file_tree.h"

namespace vornel {
namespace {

TEST(EmbeddedWebAssets, EveryFileOfTheWebBuildIsStoredExactly) {
  const char* dist = std::getenv("VORNEL_WEB_DIST");
  ASSERT_NE(dist, nullptr);
  const auto files = test_support::read_file_tree(dist);
  const AssetStore store = embedded_web_assets();
  EXPECT_EQ(asset_paths(store).size(), files.size());
  for (const auto& [path, bytes] : files) {
    SCOPED_TRACE(path);
    const auto found = asset_lookup(store, path);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, bytes);
  }
}

// Lazily loaded chunks, fonts and style sheets reach the page only with a type the engine accepts.
TEST(EmbeddedWebAssets, EveryStoredFileIsServedAsItselfWithAKnownType) {
  const AssetStore store = embedded_web_assets();
  for (const std::string_view path : asset_paths(store)) {
    SCOPED_TRACE(path);
    const auto served = serve_asset(store, path);
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->bytes, asset_lookup(store, path));
    EXPECT_NE(served->content_type, "application/octet-stream");
  }
}

}  // namespace
}  // namespace vornel
