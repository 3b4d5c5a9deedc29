#pragma once
// Glob patterns for window labels and file-system paths.

#include <string_view>

namespace dreva::context {

/// How a glob treats names that begin with ".".
struct GlobOptions {
  /// Wildcards also match a "." at the start of a path segment.
  bool dot_matches_wildcards = true;
};

/// True when `text` matches `pattern`: "**" matches anything including "/", "*" anything
/// within one segment, "?" one character other than "/"; everything else matches itself.
bool glob_match(std::string_view pattern, std::string_view text, GlobOptions options = {});

}  // namespace dreva::context
