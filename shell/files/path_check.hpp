#pragma once
// The seam through which the shell's file services reach the program's one path scope check.

#include <functional>
#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace dreva::shell::files {

/// Answers the real path (".", ".." and symbolic links resolved) when `path` is inside the
/// file-system scope, else the refusal. The program hands in its one scope check; no file
/// service touches a path that has not passed it.
using PathCheck = std::function<Result<std::string>(std::string_view path)>;

}  // namespace dreva::shell::files
