/*
 * Builds a minimal perfect hash, which gives every key a row of its own among exactly as many rows
 * as there are keys. The strings are hashed under one hash key and split into buckets; then,
 * largest first, each bucket searches for a displacement that sends all its members to free rows.
 * If one bucket finds none, the whole attempt is dropped and the next hash key is tried. A lookup
 * has to apply the same hash, bucket and row functions with the same counts, or it lands on other
 * rows.
 */
#include "perfect_hash.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include <fmt/core.h>

#include "context/asset_hash.h"

namespace vornel {
namespace {

// Limits how many hash keys are tried, not how many strings can be placed.
constexpr int kMaxKeys = 256;

// Keys come from a fixed sequence so the same files always give the same table.
std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

struct Buckets {
  // For each bucket, the indices of its strings in the input.
  std::vector<std::vector<std::size_t>> members;
  std::vector<std::size_t> order;  // largest first: they are hardest to place
};

Buckets split_into_buckets(const std::vector<AssetHash>& hashes, std::size_t count) {
  Buckets b{std::vector<std::vector<std::size_t>>(count), std::vector<std::size_t>(count)};
  for (std::size_t i = 0; i < hashes.size(); ++i) b.members[asset_bucket(hashes[i], count)].push_back(i);
  std::iota(b.order.begin(), b.order.end(), std::size_t{0});
  // A stable sort keeps buckets of equal size in index order, so the result does not depend on the
  // library's sort.
  std::stable_sort(b.order.begin(), b.order.end(), [&](std::size_t x, std::size_t y) {
    return b.members[x].size() > b.members[y].size();
  });
  return b;
}

// On success rows holds one row per member, in member order. The search in rows catches two
// members of the same bucket that collide. taken is left as it was, so a failed try needs no
// undoing.
bool fits(const std::vector<AssetHash>& hashes, const std::vector<std::size_t>& members,
          AssetDisplacement d, const std::vector<bool>& taken, std::vector<std::size_t>& rows) {
  rows.clear();
  for (std::size_t member : members) {
    const std::size_t row = asset_row_index(hashes[member], d, taken.size());
    if (taken[row] || std::find(rows.begin(), rows.end(), row) != rows.end()) return false;
    rows.push_back(row);
  }
  return true;
}

std::optional<AssetDisplacement> find_displacement(const std::vector<AssetHash>& hashes,
                                                   const std::vector<std::size_t>& members,
                                                   const std::vector<bool>& taken,
                                                   std::vector<std::size_t>& rows) {
  const auto n = static_cast<std::uint32_t>(taken.size());
  // Tries up to n * n pairs, starting from 0, 0, and takes the first that fits.
  for (std::uint32_t d1 = 0; d1 < n; ++d1) {
    for (std::uint32_t d2 = 0; d2 < n; ++d2) {
      if (fits(hashes, members, AssetDisplacement{d1, d2}, taken, rows)) return AssetDisplacement{d1, d2};
    }
  }
  return std::nullopt;
}

std::optional<Placement> place_with_key(const std::vector<std::string>& keys, std::uint64_t key) {
  std::vector<AssetHash> hashes;
  hashes.reserve(keys.size());
  for (const std::string& k : keys) hashes.push_back(asset_hash(key, k));
  // Rounds up, so that a last partial load still gets a bucket: 10 keys at a load of 4 would give
  // (10 + 3) / 4 = 3.
  const std::size_t bucket_count = (keys.size() + kBucketLoad - 1) / kBucketLoad;
  const Buckets buckets = split_into_buckets(hashes, bucket_count);

  Placement placement{key, std::vector<AssetDisplacement>(bucket_count, AssetDisplacement{0, 0}),
                      std::vector<std::size_t>(keys.size())};
  std::vector<bool> taken(keys.size(), false);
  std::vector<std::size_t> rows;
  for (std::size_t bucket : buckets.order) {
    const std::vector<std::size_t>& members = buckets.members[bucket];
    // Buckets come largest first, so all the rest are empty too and keep the displacement 0, 0.
    if (members.empty()) break;
    const auto d = find_displacement(hashes, members, taken, rows);
    if (!d) return std::nullopt;
    placement.displacements[bucket] = *d;
    for (std::size_t i = 0; i < members.size(); ++i) {
      // fits added the rows in the order of the members, so the same i pairs them.
      placement.row_of[members[i]] = rows[i];
      taken[rows[i]] = true;
    }
  }
  return placement;
}

}  // namespace

Result<Placement> place_keys(const std::vector<std::string>& keys) {
  if (keys.empty()) return fail("no keys to place");
  std::vector<std::string> sorted = keys;
  std::sort(sorted.begin(), sorted.end());
  // Equal strings hash alike under every hash key and could never get separate rows, so they are
  // refused before a search that is bound to fail. The sort works on a copy because row_of refers
  // to the caller's order.
  if (const auto dup = std::adjacent_find(sorted.begin(), sorted.end()); dup != sorted.end()) {
    return fail(fmt::format("duplicate key {}", *dup));
  }
  std::uint64_t state = 0x766f726e656c2e61ULL;
  for (int attempt = 0; attempt < kMaxKeys; ++attempt) {
    if (auto placement = place_with_key(keys, splitmix64(state))) return std::move(*placement);
  }
  return fail(fmt::format("no perfect hash for {} keys after {} hash keys", keys.size(), kMaxKeys));
}

}  // namespace vornel
