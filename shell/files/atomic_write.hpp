#pragma once
// Replacing a file so that a failure or a crash never leaves it truncated.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "shell/result.hpp"

namespace dreva::shell::files {

/// Runs when the temporary file is complete, before it replaces the target; an error stops the
/// write there. Tests simulate a crash through it.
using BeforeReplace = std::function<Result<Done>(const std::string& temporary_path)>;

/// Writes `bytes` to a new temporary file beside `real_path` (a path without symbolic links,
/// so the rename stays in the target's own folder), gives it the mode of the file it replaces
/// (a new file gets `new_file_mode`, by default the usual 0666 less the umask), flushes it and
/// renames it over the target. The target's folder must exist. On failure the target is
/// untouched and the temporary file is gone; the error says why, without the path.
Result<Done> replace_file(const std::string& real_path, std::span<const std::uint8_t> bytes,
                          const BeforeReplace& before_replace = {},
                          std::optional<unsigned> new_file_mode = std::nullopt);

}  // namespace dreva::shell::files
