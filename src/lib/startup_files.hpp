#pragma once
// The Markdown files named on the command line, for `get_startup_files`.

#include <string>
#include <string_view>
#include <vector>

namespace dreva::startup {

/// True when the path's last name has the extension "md" or "markdown" (ASCII letters in
/// any case); "\" and "/" both separate names.
bool is_markdown_path(std::string_view path);

/// The arguments after the program path that do not start with "-" and name Markdown files,
/// in order and exactly as written. An argument that is not valid UTF-8 cannot be answered as
/// JSON text and is dropped.
std::vector<std::string> collect_startup_files(const std::vector<std::string>& argv);

}  // namespace dreva::startup
