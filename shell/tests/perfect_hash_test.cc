/*
 * Checks the generator that places a fixed set of keys in a table without collisions. The tests
 * recompute each row with the hash functions from context/asset_hash.h and compare it with the
 * generator's answer, so a change to either side alone is caught.
 */
#include "perfect_hash.h"

#include <gtest/gtest.h>

#include <fmt/core.h>

#include <algorithm>
#include <numeric>

#include "context/asset_hash.h"

namespace vornel {
namespace {

// Builds distinct paths from multiples of 7919: index 1 gives /assets/chunk-001eef.js. Six digits
// are a minimum width, so larger numbers grow longer and stay distinct.
std::vector<std::string> chunk_paths(std::size_t count) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < count; ++i) paths.push_back(fmt::format("/assets/chunk-{:06x}.js", i * 7919));
  return paths;
}

// The lookup's own arithmetic must land every key on the row the generator gave it, and the rows
// must be a permutation.
TEST(PlaceKeys, EveryKeyLandsOnItsOwnRowThroughTheLookupArithmetic) {
  for (const std::size_t count : {1, 2, 5, 6, 41, 202, 3000}) {
    SCOPED_TRACE(count);
    const auto keys = chunk_paths(count);
    const auto placement = place_keys(keys);
    ASSERT_TRUE(placement.ok()) << placement.error();
    // The division rounds up, so a last, partly filled bucket still has its displacement, and a
    // single key gets one bucket.
    EXPECT_EQ(placement->displacements.size(), (count + kBucketLoad - 1) / kBucketLoad);
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const AssetHash hash = asset_hash(placement->key, keys[i]);
      // The hash picks a bucket, and that bucket's displacement then turns the same hash into a
      // row.
      const AssetDisplacement d = placement->displacements[asset_bucket(hash, placement->displacements.size())];
      const std::size_t row = asset_row_index(hash, d, keys.size());
      EXPECT_EQ(row, placement->row_of[i]);
      rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    std::vector<std::size_t> all(count);
    std::iota(all.begin(), all.end(), std::size_t{0});
    EXPECT_EQ(rows, all);
  }
}

TEST(PlaceKeys, SameKeysGiveTheSameTable) {
  const auto keys = chunk_paths(202);
  const auto first = place_keys(keys);
  const auto second = place_keys(keys);
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(first->key, second->key);
  EXPECT_EQ(first->row_of, second->row_of);
}

// Equal keys hash alike under any key, so no placement could part them.
TEST(PlaceKeys, RefusesNoKeysAndDuplicates) {
  EXPECT_EQ(place_keys({}).error(), "no keys to place");
  EXPECT_EQ(place_keys({"/a.js", "/b.js", "/a.js"}).error(), "duplicate key /a.js");
}

}  // namespace
}  // namespace vornel
