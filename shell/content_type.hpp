#pragma once
// Content types of served files.

#include <cstdint>
#include <span>
#include <string_view>

namespace dreva::shell {

/// The content type of `bytes` served for `path`: the bytes' signature where they have one,
/// else the path's extension, else "text/html".
std::string_view content_type_for(std::string_view path, std::span<const std::uint8_t> bytes);

}  // namespace dreva::shell
