#pragma once
// How a path finds its row. The generator places rows with these functions and the lookup
// follows them, so both sides read the same bits of the same SipHash-1-3 value.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "context/asset_store.h"
#include "context/siphash.h"

namespace vornel {

// Three disjoint bit fields of one 64-bit hash: the bucket selector and the two placement terms.
struct AssetHash {
  std::uint32_t bucket;
  std::uint32_t f1;
  std::uint32_t f2;
};

inline AssetHash asset_hash(std::uint64_t key, std::string_view path) {
  const std::uint64_t h = siphash13(SipKey{key, 0}, path);
  return {static_cast<std::uint32_t>(h >> 43), static_cast<std::uint32_t>((h >> 21) & 0x3fffff),
          static_cast<std::uint32_t>(h & 0x1fffff)};
}

inline std::size_t asset_bucket(const AssetHash& hash, std::size_t displacement_count) {
  return hash.bucket % displacement_count;
}

inline std::size_t asset_row_index(const AssetHash& hash, AssetDisplacement d, std::size_t row_count) {
  return (hash.f1 + std::uint64_t{d.d1} * hash.f2 + d.d2) % row_count;
}

}  // namespace vornel
