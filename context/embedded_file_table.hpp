#pragma once
// The table of embedded UI files: look-up by URL path, decompressed per request.

#include "context/embedded_file_data.hpp"
#include "shell/file_table.hpp"

namespace dreva::context {

/// Decompresses one Brotli stream; nothing when the stream is damaged.
std::optional<shell::Bytes> brotli_decompress(std::string_view stored);

/// The embedded files behind the shell's file-table interface; nothing is cached.
class EmbeddedFileTable final : public shell::FileTable {
 public:
  explicit EmbeddedFileTable(const EmbeddedFileData& data) : data_(data) {}

  std::optional<shell::Bytes> lookup(std::string_view path) const override;
  void for_each(const std::function<void(std::string_view, std::span<const std::uint8_t>)>& visit)
      const override;
  /// Number of stored files.
  std::size_t size() const { return data_.entries.size(); }

 private:
  EmbeddedFileData data_;
};

/// The table of this build's UI files.
EmbeddedFileTable make_embedded_file_table();

}  // namespace dreva::context
