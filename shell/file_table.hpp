#pragma once
// The interface through which the shell reads the app's embedded files.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace dreva::shell {

/// Decompressed bytes of one served file.
using Bytes = std::vector<std::uint8_t>;

/// A read-only table from URL path ("/index.html") to file contents.
class FileTable {
 public:
  virtual ~FileTable() = default;
  /// The file's decompressed bytes, or nothing when the path is not stored.
  virtual std::optional<Bytes> lookup(std::string_view path) const = 0;
  /// Calls `visit` with (path, stored bytes) for every entry in table order.
  virtual void for_each(
      const std::function<void(std::string_view, std::span<const std::uint8_t>)>& visit) const = 0;
};

}  // namespace dreva::shell
