/*
 * Computes the 128-bit variant of SipHash and cuts from it the three 32-bit values that place
 * table keys. Input is absorbed in 8-byte words, closed by a word that carries the length, and two
 * finishing passes over the same state give the two halves. The order of steps in a round and
 * between the passes is part of the result.
 */
#include "context/siphash.hpp"

#include <bit>

namespace dreva::context {
namespace {

struct State {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  void rounds(int n) {
    for (int i = 0; i < n; ++i) round();
  }

  void compress(std::uint64_t m, int c) {
    // The word enters v3 before the rounds and v0 after them, as SipHash prescribes.
    v3 ^= m;
    rounds(c);
    v0 ^= m;
  }

  std::uint64_t sum() const { return v0 ^ v1 ^ v2 ^ v3; }
};

std::uint64_t load_le(const unsigned char* p, std::size_t n) {
  std::uint64_t word = 0;
  // Assembling the word byte by byte gives the same value on hosts of either byte order.
  for (std::size_t i = 0; i < n; ++i) word |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return word;
}

}  // namespace

Hash128 siphash128(std::string_view bytes, std::uint64_t k0, std::uint64_t k1, int c, int d) {
  State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
          k1 ^ 0x7465646279746573ULL};
  s.v1 ^= 0xee;  // the 128-bit variant
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t whole = bytes.size() / 8 * 8;
  for (std::size_t i = 0; i < whole; i += 8) s.compress(load_le(data + i, 8), c);
  // The last word holds up to 7 leftover bytes and, in its top byte, the length modulo 256. For 11
  // bytes that is bytes 8 to 10 below an 11; for 16 bytes only the length remains.
  const std::uint64_t last =
      (static_cast<std::uint64_t>(bytes.size() & 0xff) << 56) | load_le(data + whole, bytes.size() - whole);
  s.compress(last, c);

  s.v2 ^= 0xee;
  s.rounds(d);
  Hash128 hash;
  hash.first = s.sum();
  // Changes the state between the passes; the second half continues from the first one's state.
  s.v1 ^= 0xdd;
  s.rounds(d);
  hash.second = s.sum();
  return hash;
}

TableHashes table_hashes(std::string_view key, std::uint64_t hash_key) {
  // The hash key fills only the second key word. The first half of the hash supplies two values
  // and the low bits of the second half the third.
  const Hash128 h = siphash128(key, 0, hash_key);
  return TableHashes{static_cast<std::uint32_t>(h.first >> 32), static_cast<std::uint32_t>(h.first),
                     static_cast<std::uint32_t>(h.second)};
}

}  // namespace dreva::context
