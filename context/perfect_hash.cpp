/*
 * Builds a hash that gives each of n keys its own slot among n, and recomputes a key's slot at
 * look-up. Keys are hashed into small buckets, and each bucket gets a displacement pair that moves
 * its keys to free slots. If a bucket finds no pair, the whole placement restarts with the next
 * hash key. Building and look-up share the same hash and displacement functions, so a change to
 * either invalidates existing tables.
 */
#include "context/perfect_hash.hpp"

#include <algorithm>
#include <numeric>
#include <optional>

#include "context/siphash.hpp"

namespace dreva::context {
namespace {

// A fixed seed and splitmix64 steps make the chosen hash key reproducible.
constexpr std::uint64_t kSeed = 0x64726576615f6d64ULL;

std::uint64_t next_candidate(std::uint64_t& state) {
  // The state moves by a fixed step and only the returned copy is mixed, so the sequence depends
  // on the seed alone.
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

std::optional<PerfectHash> try_place(std::span<const std::string> keys, std::uint64_t hash_key) {
  const auto n = static_cast<std::uint32_t>(keys.size());
  // Rounds up, so 12 keys give 3 buckets and a single key still gets one.
  const std::size_t bucket_count = (keys.size() + kKeysPerBucket - 1) / kKeysPerBucket;
  std::vector<TableHashes> hashes;
  hashes.reserve(n);
  for (const std::string& key : keys) hashes.push_back(table_hashes(key, hash_key));

  std::vector<std::vector<std::size_t>> buckets(bucket_count);
  for (std::size_t i = 0; i < n; ++i) buckets[hashes[i].g % bucket_count].push_back(i);
  std::vector<std::size_t> order(bucket_count);
  std::iota(order.begin(), order.end(), 0);
  // Large buckets go first, while many slots are free; single keys fit into the gaps left over.
  // The stable sort keeps equal buckets in index order, so the result does not depend on the
  // library's sort.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return buckets[a].size() > buckets[b].size();
  });

  PerfectHash result{hash_key, std::vector<Displacement>(bucket_count),
                     std::vector<std::size_t>(n)};
  std::vector<bool> taken(n, false);
  // try_mark[slot] == attempt: the slot was claimed during the current (d1, d2) attempt.
  std::vector<std::uint64_t> try_mark(n, 0);
  // Counting attempts saves clearing the marks after each failure. The first attempt is number 1,
  // so the initial 0 matches none.
  std::uint64_t attempt = 0;

  for (std::size_t b : order) {
    const std::vector<std::size_t>& bucket = buckets[b];
    // An empty bucket keeps its default pair of zeros and skips the search.
    bool placed = bucket.empty();
    for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
      for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
        ++attempt;
        bool fits = true;
        for (std::size_t k : bucket) {
          const std::uint32_t slot = displaced_index(hashes[k], d1, d2, n);
          // A slot may be held by an earlier bucket or by another key of this one; either rules
          // the pair out.
          if (taken[slot] || try_mark[slot] == attempt) {
            fits = false;
            break;
          }
          try_mark[slot] = attempt;
        }
        if (!fits) continue;
        // Slots are claimed only once the whole bucket fits, so a failed pair leaves nothing to
        // undo.
        for (std::size_t k : bucket) {
          const std::uint32_t slot = displaced_index(hashes[k], d1, d2, n);
          taken[slot] = true;
          result.slot_to_key[slot] = k;
        }
        result.displacements[b] = Displacement{d1, d2};
        placed = true;
      }
    }
    if (!placed) return std::nullopt;
  }
  return result;
}

}  // namespace

PerfectHash build_perfect_hash(std::span<const std::string> keys) {
  if (keys.empty()) return PerfectHash{};
  std::uint64_t state = kSeed;
  // Keys must be unique: two equal ones hash alike under every hash key, so no placement would
  // succeed and the loop would not end.
  for (;;) {
    if (std::optional<PerfectHash> placed = try_place(keys, next_candidate(state))) return *placed;
  }
}

std::size_t perfect_hash_slot(std::string_view key, std::uint64_t hash_key,
                              std::span<const Displacement> displacements, std::size_t size) {
  const TableHashes hashes = table_hashes(key, hash_key);
  // The bucket count is taken from the displacements, so they must not be empty, and size must be
  // the key count used for building.
  const Displacement& d = displacements[hashes.g % displacements.size()];
  return displaced_index(hashes, d.d1, d.d2, static_cast<std::uint32_t>(size));
}

}  // namespace dreva::context
