// The asset store on a corrupt pack: the fixture pack's rows over a blob of the input's bytes, so
// every stream is whatever the input holds. The first line is also looked up as a request path.
#include <algorithm>
#include <vector>

#include "context/asset_store.h"
#include "fixture_assets.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = vornel::fuzz::split_parts(vornel::fuzz::as_text(data, size), '\n', 2);
  const std::string_view path = parts[0];
  const std::string_view blob = parts[1];
  const vornel::AssetTable& packed = *vornel::fixture_assets().table;

  // Offsets and sizes stay inside the blob: the build writes them, a corrupt pack spoils the bytes.
  std::vector<vornel::AssetRow> rows(packed.rows.begin(), packed.rows.end());
  for (vornel::AssetRow& row : rows) {
    row.offset %= blob.size() + 1;
    row.size = std::min(row.size, blob.size() - row.offset);
  }
  const vornel::AssetTable table{packed.hash_key, packed.displacements, rows, packed.script_hashes,
                                 reinterpret_cast<const unsigned char*>(blob.data())};
  const vornel::AssetStore store{&table};

  (void)vornel::asset_lookup(store, path);
  (void)vornel::serve_asset(store, path);
  for (const vornel::AssetRow& row : rows) (void)vornel::asset_lookup(store, row.path);
  return 0;
}
