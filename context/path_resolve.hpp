#pragma once
// Turning a path argument into the one real path it names.

#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace dreva::context {

/// The absolute path `path` really names: ".", ".." and empty segments removed and every
/// symbolic link followed, also a dangling last one (a write through it would create its
/// target). Segments that do not exist yet are kept as written. Relative paths are refused.
shell::Result<std::string> resolve_path(std::string_view path);

}  // namespace dreva::context
