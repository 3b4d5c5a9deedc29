/*
 * Finds a built UI file by its URL path and unpacks its Brotli stream on request. The look-up
 * hashes the path to a single slot, compares the key stored there, and passes only a match on to
 * the decompressor. The iteration hands out the stored bytes instead, still compressed. Entries,
 * displacements and hash key belong to one generated set and work only together.
 */
#include "context/embedded_file_table.hpp"

#include <brotli/decode.h>

#include <memory>

namespace dreva::context {

std::optional<shell::Bytes> brotli_decompress(std::string_view stored) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;
  shell::Bytes out;
  out.reserve(stored.size());
  const auto* next_in = reinterpret_cast<const std::uint8_t*>(stored.data());
  std::size_t available_in = stored.size();
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    std::uint8_t* next_out = chunk;
    std::size_t available_out = sizeof chunk;
    // The decoder keeps its state between passes and advances next_in and available_in itself, so
    // each pass resumes where the last one stopped while the chunk is reused from its start.
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    out.insert(out.end(), chunk, next_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      // Bytes after the end of the stream mean the entry is not what the build wrote.
      if (available_in != 0) return std::nullopt;
      return out;
    }
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    return std::nullopt;  // an error, or a stream cut short
  }
}

std::optional<shell::Bytes> EmbeddedFileTable::lookup(std::string_view path) const {
  // An empty table has no displacements, and the slot computation takes a remainder by their
  // count.
  if (data_.displacements.empty()) return std::nullopt;
  const std::size_t slot =
      perfect_hash_slot(path, data_.hash_key, data_.displacements, data_.entries.size());
  const EmbeddedFileEntry& entry = data_.entries[slot];
  // A path that is not in the table also lands on some slot, so only this comparison tells a hit
  // from a miss.
  if (entry.key != path) return std::nullopt;
  return brotli_decompress(entry.stored);
}

void EmbeddedFileTable::for_each(
    const std::function<void(std::string_view, std::span<const std::uint8_t>)>& visit) const {
  for (const EmbeddedFileEntry& entry : data_.entries)
    visit(entry.key, std::span(reinterpret_cast<const std::uint8_t*>(entry.stored.data()),
                               entry.stored.size()));
}

EmbeddedFileTable make_embedded_file_table() {
  return EmbeddedFileTable(generated::kEmbeddedFiles);
}

}  // namespace dreva::context
