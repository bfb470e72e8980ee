#pragma once
// SipHash over a byte string, 64-bit output. The asset table's perfect hash uses the 1-3 variant;
// 2-4 shares the same core and is the variant with published reference vectors.
#include <cstdint>
#include <string_view>

namespace vornel {

struct SipKey {
  std::uint64_t k0;
  std::uint64_t k1;
};

std::uint64_t siphash13(SipKey key, std::string_view data);
std::uint64_t siphash24(SipKey key, std::string_view data);

}  // namespace vornel
