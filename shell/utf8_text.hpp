#pragma once
// Bytes from outside (tool output, file names, headers, URL paths) as the UTF-8 text that JSON
// and the page need: the host's one repair.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace dreva::shell {

/// `bytes` with every invalid sequence as one U+FFFD (maximal subparts); a BOM stays.
std::string valid_utf8(std::string_view bytes);

inline std::string valid_utf8(std::span<const std::uint8_t> bytes) {
  return valid_utf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace dreva::shell
