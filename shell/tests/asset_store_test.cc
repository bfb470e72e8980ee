/*
 * Tests the compressed asset store against the fixture files on disk: exact lookup by path,
 * serving with a fallback to the index page, content types, script hashes and damaged streams. The
 * files are the reference for the expected bytes, read once and shared by the tests. For the
 * damage tests a helper class rebuilds the fixture table around one changed stream.
 */
#include "context/asset_store.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "file_tree.h"
#include "fixture_assets.h"

namespace vornel {
namespace {

using test_support::read_file_tree;

const std::map<std::string, std::string>& fixture_files() {
  static const auto files = read_file_tree(VORNEL_FIXTURE_ASSETS);
  return files;
}

// at() throws for a path that isn't on disk, so a mistyped expectation fails the test instead of
// comparing with empty bytes.
const std::string& fixture_file(const std::string& path) { return fixture_files().at(path); }

constexpr std::string_view kHtml = "text/html; charset=utf-8";

TEST(AssetLookup, EveryKeyDecompressesToItsFileOnDisk) {
  const AssetStore store = fixture_assets();
  // Equal counts, together with the loop finding each file, show that the store has neither
  // missing nor surplus paths.
  ASSERT_EQ(asset_paths(store).size(), fixture_files().size());
  for (const auto& [path, bytes] : fixture_files()) {
    SCOPED_TRACE(path);
    const auto found = asset_lookup(store, path);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, bytes);
  }
}

TEST(AssetLookup, PathWithoutLeadingSlashFindsTheSameRow) {
  const AssetStore store = fixture_assets();
  for (const std::string relative : {"index.html", "src/overlay/overlay.html", "assets/index-3f9a1c.js"}) {
    SCOPED_TRACE(relative);
    const auto found = asset_lookup(store, relative);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, fixture_file("/" + relative));
    EXPECT_EQ(asset_lookup(store, "/" + relative), found);
  }
}

// Lookup is exact: letter case, a query, a doubled slash or a folder name each miss, and no index
// page steps in at this level.
TEST(AssetLookup, KeysNotInTheStoreAnswerNothing) {
  const AssetStore store = fixture_assets();
  for (const std::string_view path : {"/assets/missing.js", "/channels/abc/def", "", "/", "/index.htm",
                                      "/INDEX.HTML", "/index.html?x=1", "//index.html", "/src/overlay"}) {
    EXPECT_FALSE(asset_lookup(store, path).has_value()) << path;
  }
  // A store without a table is a valid argument and holds nothing.
  EXPECT_FALSE(asset_lookup(AssetStore{nullptr}, "/index.html").has_value());
}

// Query and fragment are cut off before the lookup, and a path with no row gets the index page, so
// "/channels/abc/def" answers "/index.html". The last row shows that ".." after the "?" or "#"
// doesn't cause a refusal.
TEST(ServeAsset, AnswersTheFileOrIndexWithItsContentType) {
  struct Case {
    std::string_view request;
    std::string file;
    std::string_view type;
  };
  const Case cases[] = {
      {"/index.html", "/index.html", kHtml},
      {"index.html", "/index.html", kHtml},
      {"/assets/index-3f9a1c.js", "/assets/index-3f9a1c.js", "text/javascript; charset=utf-8"},
      {"/sounds/blip.wav", "/sounds/blip.wav", "audio/wav"},
      {"/empty.txt", "/empty.txt", "text/plain; charset=utf-8"},
      {"/src/overlay/overlay.html?mode=compact#top", "/src/overlay/overlay.html", kHtml},
      {"/.well-known/assetlinks.json", "/.well-known/assetlinks.json", "application/json; charset=utf-8"},
      {"/channels/abc/def", "/index.html", kHtml},
      {"/", "/index.html", kHtml},
      {"", "/index.html", kHtml},
      {"/assets/missing.js", "/index.html", kHtml},
      {"/invite/xyz?ref=..%2f#..", "/index.html", kHtml},
  };
  const AssetStore store = fixture_assets();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    const auto served = serve_asset(store, c.request);
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->bytes, fixture_file(c.file));
    EXPECT_EQ(served->content_type, c.type);
  }
}

TEST(ServeAsset, RejectsTraversalNulAndBackslashWithoutFallback) {
  const AssetStore store = fixture_assets();
  using namespace std::string_view_literals;
  // The sv suffix keeps the bytes after the NUL. As a plain C string the last path would end there
  // and become "/index.html", which is served. Two dots are refused even inside a name, as in
  // "/a..b".
  for (const std::string_view path : {"/../index.html"sv, "/assets/../index.html"sv, ".."sv, "/a..b"sv,
                                      "/assets\\index-3f9a1c.js"sv, "/index.html\0.js"sv}) {
    EXPECT_FALSE(serve_asset(store, path).has_value()) << path;
  }
}

// Only the last extension of the last path segment counts, in any letter case: "/a.js.map" is
// JSON, and the dot in "/v1.2/noextension" belongs to a folder. Without a known extension the type
// is application/octet-stream.
TEST(ContentType, FollowsTheExtension) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/index.html", kHtml},
      {"/a/b.js", "text/javascript; charset=utf-8"},
      {"/a/b.mjs", "text/javascript; charset=utf-8"},
      {"/a.css", "text/css; charset=utf-8"},
      {"/a.json", "application/json; charset=utf-8"},
      {"/a.js.map", "application/json; charset=utf-8"},
      {"/manifest.webmanifest", "application/manifest+json; charset=utf-8"},
      {"/a.svg", "image/svg+xml; charset=utf-8"},
      {"/a.txt", "text/plain; charset=utf-8"},
      {"/a.png", "image/png"},
      {"/a.jpg", "image/jpeg"},
      {"/a.jpeg", "image/jpeg"},
      {"/a.gif", "image/gif"},
      {"/a.webp", "image/webp"},
      {"/favicon.ico", "image/x-icon"},
      {"/f.woff", "font/woff"},
      {"/f.woff2", "font/woff2"},
      {"/f.ttf", "font/ttf"},
      {"/f.otf", "font/otf"},
      {"/s.mp3", "audio/mpeg"},
      {"/s.ogg", "audio/ogg"},
      {"/s.wav", "audio/wav"},
      {"/m.wasm", "application/wasm"},
      {"/LOGO.PNG", "image/png"},
      {"/a.unknown", "application/octet-stream"},
      {"/noextension", "application/octet-stream"},
      {"/v1.2/noextension", "application/octet-stream"},
      {"/trailing.", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

TEST(ScriptHashes, OneDigestPerScriptChunk) {
  // openssl dgst -sha256 -binary fixtures/assets/assets/index-3f9a1c.js | base64
  const auto hashes = asset_script_hashes(fixture_assets());
  ASSERT_EQ(hashes.size(), 1u);
  // The single quotes are part of the value, as a Content-Security-Policy source is written.
  EXPECT_EQ(hashes[0], "'sha256-yRc9iyoaihtD8c4hGcOelOaldUkQQhlfHqj+bJCt1zc='");
}

// The fixture table again, with one row's stream altered and every other row as built.
class AlteredStore {
 public:
  // Starts from a copy of the fixture table and walks its rows, laying the streams end to end in a
  // new blob.
  AlteredStore(std::string_view target, const std::function<std::string(std::string)>& change)
      : table_(*fixture_assets().table) {
    for (const AssetRow& row : table_.rows) {
      const auto bytes = compressed_bytes(table_, row);
      std::string stream(bytes.begin(), bytes.end());
      if (row.path == target) stream = change(std::move(stream));
      // The offset is the blob's length before this stream is appended: after streams of 100 and
      // 50 bytes the third starts at 150. The size is that of the changed stream, so row and blob
      // agree and only decoding can reveal the damage.
      rows_.push_back({row.path, blob_.size(), stream.size()});
      blob_ += stream;
    }
    table_.rows = rows_;
    // Set only after the last append, since a growing string may move its bytes.
    table_.blob = reinterpret_cast<const unsigned char*>(blob_.data());
  }
  // A copy's table would still point into the blob of the object it was copied from.
  AlteredStore(const AlteredStore&) = delete;
  AlteredStore& operator=(const AlteredStore&) = delete;

  // The store points into this object and must not outlive it.
  AssetStore store() const { return AssetStore{&table_}; }

 private:
  AssetTable table_;
  std::vector<AssetRow> rows_;
  std::string blob_;
};

// Gives the size of the stored stream, not of the decoded file, and 0 for a path without a row.
std::size_t compressed_size_of(std::string_view path) {
  for (const AssetRow& row : fixture_assets().table->rows) {
    if (row.path == path) return row.size;
  }
  return 0;
}

TEST(AssetLookup, UndecodableStreamAnswersNothingAndServesNothing) {
  struct Change {
    std::string_view name;
    std::function<std::string(std::string)> apply;
  };
  const Change changes[] = {
      // 0x11 announces a reserved window size, which no decoder accepts.
      {"broken header", [](std::string s) { s[0] = '\x11'; return s; }},
      {"truncated to half", [](std::string s) { return s.substr(0, s.size() / 2); }},
      {"last byte missing", [](std::string s) { s.pop_back(); return s; }},
      {"empty stream", [](std::string) { return std::string(); }},
      {"bytes after the end", [](std::string s) { return s + "x"; }},
  };
  // The script fits in one input window; the sound's stream spans several.
  ASSERT_LT(compressed_size_of("/assets/index-3f9a1c.js"), 4096u);
  ASSERT_GT(compressed_size_of("/sounds/blip.wav"), 2u * 4096u);
  for (const std::string_view target : {"/assets/index-3f9a1c.js", "/sounds/blip.wav"}) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(target) + ": " + std::string(change.name));
      const AlteredStore altered(target, change.apply);
      EXPECT_FALSE(asset_lookup(altered.store(), target).has_value());
      // Unlike an unknown path, a row that fails to decode does not fall back to the index page.
      EXPECT_FALSE(serve_asset(altered.store(), target).has_value());
      // A neighbouring row still decodes, so the damage stays within its own row and the rebuilt
      // offsets hold.
      EXPECT_EQ(asset_lookup(altered.store(), "/index.html"), fixture_file("/index.html"));
    }
  }
}

}  // namespace
}  // namespace vornel
