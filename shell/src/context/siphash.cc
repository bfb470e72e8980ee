/*
 * Computes a keyed 64-bit hash of a byte string, with the number of rounds chosen by template
 * arguments. siphash feeds the input to absorb in little-endian words of eight bytes, then a last
 * word with the tail and the length, and mixes the state once more. The asset table's rows were
 * placed with the 1-3 variant, so any change in its output makes lookups miss.
 */
#include "context/siphash.h"

#include <cstddef>

namespace vornel {
namespace {

struct SipState {
  std::uint64_t v0;
  std::uint64_t v1;
  std::uint64_t v2;
  std::uint64_t v3;
};

// bits must lie between 1 and 63, since a shift by 64 is undefined.
constexpr std::uint64_t rotl(std::uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

void sip_round(SipState& s) {
  s.v0 += s.v1;
  s.v1 = rotl(s.v1, 13);
  s.v1 ^= s.v0;
  s.v0 = rotl(s.v0, 32);
  s.v2 += s.v3;
  s.v3 = rotl(s.v3, 16);
  s.v3 ^= s.v2;
  s.v0 += s.v3;
  s.v3 = rotl(s.v3, 21);
  s.v3 ^= s.v0;
  s.v2 += s.v1;
  s.v1 = rotl(s.v1, 17);
  s.v1 ^= s.v2;
  s.v2 = rotl(s.v2, 32);
}

// Reads byte by byte, so the result does not depend on the machine's byte order or on alignment.
// count may be at most 8; zero gives 0.
std::uint64_t load_le(const unsigned char* bytes, std::size_t count) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < count; ++i) word |= std::uint64_t{bytes[i]} << (8 * i);
  return word;
}

template <int CompressionRounds>
void absorb(SipState& s, std::uint64_t word) {
  s.v3 ^= word;
  for (int i = 0; i < CompressionRounds; ++i) sip_round(s);
  s.v0 ^= word;
}

template <int CompressionRounds, int FinalizationRounds>
std::uint64_t siphash(SipKey key, std::string_view data) {
  SipState s{key.k0 ^ 0x736f6d6570736575ULL, key.k1 ^ 0x646f72616e646f6dULL,
             key.k0 ^ 0x6c7967656e657261ULL, key.k1 ^ 0x7465646279746573ULL};
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  const std::size_t size = data.size();
  const std::size_t whole = size - size % 8;
  for (std::size_t i = 0; i < whole; i += 8) absorb<CompressionRounds>(s, load_le(bytes + i, 8));
  // This word is added even for empty input. The tail has at most 7 bytes and leaves the top byte
  // to the length modulo 256: 15 bytes give one whole word, then 7 tail bytes under a top byte of
  // 15.
  absorb<CompressionRounds>(s, (std::uint64_t{size} << 56) | load_le(bytes + whole, size - whole));
  s.v2 ^= 0xff;
  for (int i = 0; i < FinalizationRounds; ++i) sip_round(s);
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace

std::uint64_t siphash13(SipKey key, std::string_view data) { return siphash<1, 3>(key, data); }
std::uint64_t siphash24(SipKey key, std::string_view data) { return siphash<2, 4>(key, data); }

}  // namespace vornel
