#include "context/siphash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vornel {
namespace {

// The reference key 00 01 .. 0f and messages 00 01 .. (n-1) of the SipHash paper's vectors.
constexpr SipKey kReferenceKey{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};

std::string counting_bytes(std::size_t n) {
  std::string bytes;
  for (std::size_t i = 0; i < n; ++i) bytes += static_cast<char>(i);
  return bytes;
}

struct Vector {
  std::size_t length;
  std::uint64_t expected;
};

// Published SipHash-2-4 vectors: they check the round function, the word loading and the
// length-tagged last block that 1-3 shares.
TEST(SipHash, TwoFourMatchesPublishedVectors) {
  const Vector vectors[] = {
      {0, 0x726fdb47dd0e0e31ULL}, {1, 0x74f839c593dc67fdULL},  {2, 0x0d6c8009d9a94f5aULL},
      {3, 0x85676696d7fb7e2dULL}, {8, 0x93f5f5799a932462ULL},  {15, 0xa129ca6149be45e5ULL},
      {63, 0x958a324ceb064572ULL},
  };
  for (const Vector& v : vectors) {
    EXPECT_EQ(siphash24(kReferenceKey, counting_bytes(v.length)), v.expected) << v.length;
  }
}

// Computed with CPython 3.11, whose bytes hash is SipHash-1-3, after setting its hash secret to
// the key: lengths around the 8-byte word boundary and a long message.
TEST(SipHash, OneThreeMatchesIndependentVectors) {
  const Vector vectors[] = {
      {1, 0xc9f49bf37d57ca93ULL},  {7, 0xd3927d989bb11140ULL},  {8, 0x369095118d299a8eULL},
      {9, 0x25a48eb36c063de4ULL},  {15, 0xd320d86d2a519956ULL}, {16, 0xcc4fdd1a7d908b66ULL},
      {63, 0x9d199062b7bbb3a8ULL},
  };
  for (const Vector& v : vectors) {
    EXPECT_EQ(siphash13(kReferenceKey, counting_bytes(v.length)), v.expected) << v.length;
  }
  EXPECT_EQ(siphash13(SipKey{0, 0}, "/index.html"), 0x400c586a6e2df20aULL);
  EXPECT_EQ(siphash13(SipKey{0, 0}, "/src/overlay/overlay.html"), 0xf82bdfca03e43279ULL);
}

}  // namespace
}  // namespace vornel
