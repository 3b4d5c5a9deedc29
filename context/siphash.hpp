#pragma once
// SipHash with a 128-bit result, the hash of the embedded-file table.

#include <array>
#include <cstdint>
#include <string_view>

namespace dreva::context {

/// The two 64-bit words of a 128-bit SipHash.
struct Hash128 {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
};

/// SipHash with `c` compression and `d` finalisation rounds and a 128-bit result, keyed with
/// (k0, k1). The file table uses SipHash-1-3; 2-4 exists to check against published vectors.
Hash128 siphash128(std::string_view bytes, std::uint64_t k0, std::uint64_t k1, int c = 1,
                   int d = 3);

/// The three numbers the table placement reads from a key's hash.
struct TableHashes {
  std::uint32_t g = 0;
  std::uint32_t f1 = 0;
  std::uint32_t f2 = 0;
};

/// Hashes `key` with SipHash-1-3 keyed (0, hash_key) and splits the result.
TableHashes table_hashes(std::string_view key, std::uint64_t hash_key);

/// Entry index of a key with `hashes` under displacement pair (d1, d2) in a table of `size`.
inline std::uint32_t displaced_index(const TableHashes& hashes, std::uint32_t d1, std::uint32_t d2,
                                     std::uint32_t size) {
  return (d2 + hashes.f1 * d1 + hashes.f2) % size;  // wraps modulo 2^32 first, as it must
}

}  // namespace dreva::context
