/*
 * Finds files of the embedded web client by path and unpacks them on request. Both asset_lookup
 * and serve_asset give the path a leading slash, let find_row locate the one candidate row, and
 * decompress its stream into a new string; nothing is cached between calls. serve_asset adds the
 * rules for page requests: it drops the query, refuses some paths and falls back to the index
 * page. The table is only read, and the views handed out point into it.
 */
#include "context/asset_store.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include <brotli/decode.h>

#include "context/asset_hash.h"

namespace vornel {
namespace {

constexpr std::size_t kWindow = 4096;

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

// A stream that ends early, fails to decode or carries bytes past its end answers nothing.
std::optional<std::string> decompress(std::span<const unsigned char> input) {
  // The deleter frees the decoder on each of the return paths below.
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;
  std::string out;
  // The compressed size is only a first guess; the string grows as output arrives.
  out.reserve(input.size());
  std::array<std::uint8_t, kWindow> window;
  std::size_t consumed = 0;
  for (;;) {
    // Each pass offers at most 4096 bytes, starting where the decoder stopped. If every pass takes
    // all it is offered, a stream of 10000 bytes goes in as 4096, 4096 and 1808.
    std::size_t avail_in = std::min(kWindow, input.size() - consumed);
    const std::uint8_t* next_in = input.data() + consumed;
    std::size_t avail_out = window.size();
    std::uint8_t* next_out = window.data();
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    consumed = static_cast<std::size_t>(next_in - input.data());
    // The output is taken before the result is examined, because a pass may produce bytes whatever
    // it reports, including the last ones on success.
    out.append(reinterpret_cast<const char*>(window.data()), window.size() - avail_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (consumed != input.size()) return std::nullopt;
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        // The decoder wants more but all input is used up, so the stream is cut short. Empty input
        // ends here too; without this test the loop would not finish.
        if (consumed == input.size()) return std::nullopt;
        break;
      // The break leaves only the switch; the next pass offers the emptied window again, even if
      // no input is left.
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        break;
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

std::string absolute(std::string_view path) {
  if (path.starts_with('/')) return std::string(path);
  std::string out = "/";
  out += path;
  return out;
}

// The hash leads to exactly one row for any path, known or not, so the stored path must be
// compared before the row is trusted to match. As an example of the row formula, f1 = 10, f2 = 3,
// d1 = 2, d2 = 5 and 7 rows give (10 + 2 * 3 + 5) % 7 = 0.
const AssetRow* find_row(const AssetTable& table, std::string_view path) {
  // Both sizes are used as divisors below, so an empty table has to stop here.
  if (table.rows.empty() || table.displacements.empty()) return nullptr;
  const AssetHash hash = asset_hash(table.hash_key, path);
  const AssetDisplacement d = table.displacements[asset_bucket(hash, table.displacements.size())];
  const AssetRow& row = table.rows[asset_row_index(hash, d, table.rows.size())];
  return row.path == path ? &row : nullptr;
}

std::string_view strip_query(std::string_view path) {
  return path.substr(0, path.find_first_of("?#"));
}

// Looks for two dots anywhere, not just as a whole path segment, so "/a..b.js" is refused as well.
bool is_unsafe(std::string_view path) {
  return path.find("..") != std::string_view::npos || path.find('\0') != std::string_view::npos ||
         path.find('\\') != std::string_view::npos;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The directory part is cut off first so that its dots do not count: "/v1.2/readme" has no
// extension, while "/img/Logo.PNG" gives "png".
std::string extension_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string ext(name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(), ascii_lower);
  return ext;
}

struct ContentType {
  std::string_view extension;
  std::string_view type;
};

// Extensions must be written in lower case without the dot, because extension_of lowers its result
// before the comparison.
constexpr ContentType kContentTypes[] = {
    {"html", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"json", "application/json; charset=utf-8"},
    {"map", "application/json; charset=utf-8"},
    {"webmanifest", "application/manifest+json; charset=utf-8"},
    {"svg", "image/svg+xml; charset=utf-8"},
    {"txt", "text/plain; charset=utf-8"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"ico", "image/x-icon"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"mp3", "audio/mpeg"},
    {"ogg", "audio/ogg"},
    {"wav", "audio/wav"},
    {"wasm", "application/wasm"},
};

}  // namespace

std::optional<std::string> asset_lookup(const AssetStore& store, std::string_view path) {
  if (store.table == nullptr) return std::nullopt;
  const AssetRow* row = find_row(*store.table, absolute(path));
  if (row == nullptr) return std::nullopt;
  return decompress(compressed_bytes(*store.table, *row));
}

std::optional<ServedAsset> serve_asset(const AssetStore& store, std::string_view request_path) {
  // The query goes first, so ".." inside it does not cause a refusal, and "/app.js?v=2" finds
  // "/app.js".
  const std::string_view path = strip_query(request_path);
  if (store.table == nullptr || is_unsafe(path)) return std::nullopt;
  const AssetRow* row = find_row(*store.table, absolute(path));
  if (row == nullptr) row = find_row(*store.table, "/index.html");
  if (row == nullptr) return std::nullopt;
  auto bytes = decompress(compressed_bytes(*store.table, *row));
  if (!bytes) return std::nullopt;
  // The type comes from the row and not from the request: "/settings/profile", answered with the
  // index page, is sent as HTML.
  return ServedAsset{std::move(*bytes), std::string(content_type_for(row->path))};
}

std::string_view content_type_for(std::string_view path) {
  const std::string ext = extension_of(path);
  for (const ContentType& entry : kContentTypes) {
    if (entry.extension == ext) return entry.type;
  }
  return "application/octet-stream";
}

std::span<const std::string_view> asset_script_hashes(const AssetStore& store) {
  if (store.table == nullptr) return {};
  return store.table->script_hashes;
}

std::vector<std::string_view> asset_paths(const AssetStore& store) {
  std::vector<std::string_view> paths;
  if (store.table == nullptr) return paths;
  paths.reserve(store.table->rows.size());
  for (const AssetRow& row : store.table->rows) paths.push_back(row.path);
  return paths;
}

}  // namespace vornel
