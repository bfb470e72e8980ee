#pragma once
// Hash-and-displace placement of the asset keys: every key gets its own row, and the runtime finds
// it with one SipHash-1-3 and one displacement pair (context/asset_hash.h).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "context/asset_store.h"

namespace vornel {

struct Placement {
  std::uint64_t key;
  std::vector<AssetDisplacement> displacements;
  std::vector<std::size_t> row_of;  // row of each input key, by input index
};

// Keys per displacement pair, on average.
inline constexpr std::size_t kBucketLoad = 5;

Result<Placement> place_keys(const std::vector<std::string>& keys);

}  // namespace vornel
