#pragma once
// Writing a settings file so that a failure or a crash never leaves it truncated.

#include <string>
#include <string_view>

#include "shell/files/atomic_write.hpp"
#include "shell/result.hpp"

namespace dreva::shell {

/// Runs after the temporary file is complete and before it replaces the target; an error
/// aborts the write there. The seam through which tests simulate a crash mid-write.
using BeforeRename = files::BeforeReplace;

/// Writes `contents` to a new temporary file in the folder of `path`, flushes it to disk and
/// renames it over `path`. Missing parent folders are created (mode 0700), and a new file is
/// private to the user. On failure the target keeps its old contents and the temporary file is
/// removed; the error names the path.
Result<Done> write_file_atomically(const std::string& path, std::string_view contents,
                                   const BeforeRename& before_rename = {});

}  // namespace dreva::shell
