#pragma once
// The embedded-file data that the build generates from the front-end folder.

#include <cstdint>
#include <span>
#include <string_view>

#include "context/perfect_hash.hpp"

namespace dreva::context {

/// One stored file: its URL path and its bytes as one Brotli stream.
struct EmbeddedFileEntry {
  std::string_view key;
  std::string_view stored;
};

/// The generated table: entries in hash order, displacement pairs and the hash key.
struct EmbeddedFileData {
  std::span<const EmbeddedFileEntry> entries;
  std::span<const Displacement> displacements;
  std::uint64_t hash_key = 0;
};

/// The 32 x 32 RGBA default window icon, generated from icons/32x32.png.
struct DefaultIconData {
  std::span<const std::uint8_t> rgba;
  int size = 0;
};

namespace generated {
/// The built UI files (generated source).
extern const EmbeddedFileData kEmbeddedFiles;
/// The default window icon (generated source).
extern const DefaultIconData kDefaultIcon;
}  // namespace generated

}  // namespace dreva::context
