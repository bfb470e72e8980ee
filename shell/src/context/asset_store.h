#pragma once
// The web client as built into the program: one brotli stream per file, keyed by absolute web
// path through a perfect hash fixed at build time (tools/asset_pack writes the tables).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vornel {

struct AssetDisplacement {
  std::uint32_t d1;
  std::uint32_t d2;
};

struct AssetRow {
  std::string_view path;  // absolute web path, e.g. "/index.html"
  std::size_t offset;     // start of its brotli stream in the table's blob
  std::size_t size;       // compressed length
};

struct AssetTable {
  std::uint64_t hash_key;  // SipHash-1-3 key chosen by the build
  std::span<const AssetDisplacement> displacements;
  std::span<const AssetRow> rows;  // in hash order, not by path
  std::span<const std::string_view> script_hashes;  // "'sha256-<base64>'" per script chunk
  const unsigned char* blob;
};

struct AssetStore {
  const AssetTable* table;
};

inline std::span<const unsigned char> compressed_bytes(const AssetTable& table, const AssetRow& row) {
  return {table.blob + row.offset, row.size};
}

// The decompressed file, or nothing when the path is absent or its stream does not decode.
std::optional<std::string> asset_lookup(const AssetStore& store, std::string_view path);

struct ServedAsset {
  std::string bytes;
  std::string content_type;
};

// A page request of the app origin: unknown paths get "/index.html" so client routes load the app;
// paths with "..", NUL or a backslash get nothing.
std::optional<ServedAsset> serve_asset(const AssetStore& store, std::string_view request_path);

std::string_view content_type_for(std::string_view path);

std::span<const std::string_view> asset_script_hashes(const AssetStore& store);

// Every key, in row order.
std::vector<std::string_view> asset_paths(const AssetStore& store);

}  // namespace vornel
