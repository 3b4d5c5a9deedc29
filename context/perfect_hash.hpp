#pragma once
// Placement of the embedded-file keys by a generated perfect hash.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dreva::context {

/// One displacement pair of the perfect hash.
struct Displacement {
  std::uint32_t d1 = 0;
  std::uint32_t d2 = 0;
};

/// A perfect hash over a key list: the hash key, one displacement pair per bucket, and for
/// every table slot the index of the key placed there.
struct PerfectHash {
  std::uint64_t hash_key = 0;
  std::vector<Displacement> displacements;
  std::vector<std::size_t> slot_to_key;
};

/// Number of keys per bucket the placement aims at.
inline constexpr std::size_t kKeysPerBucket = 5;

/// Places unique `keys` so that each lands on its own slot; the same keys always give the same
/// result. Empty keys give an empty hash.
PerfectHash build_perfect_hash(std::span<const std::string> keys);

/// The slot where `key` lands under `hash`'s key and displacements (`size` slots in all).
std::size_t perfect_hash_slot(std::string_view key, std::uint64_t hash_key,
                              std::span<const Displacement> displacements, std::size_t size);

}  // namespace dreva::context
