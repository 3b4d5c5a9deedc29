#pragma once
// The Markdown files named on the command line, for `get_startup_files`.

#include <string>
#include <string_view>
#include <vector>

namespace dreva::startup {

/// True when the path's last name has the extension "md" or "markdown" (ASCII letters in
/// any case); "\" and "/" both separate names.
bool is_markdown_path(std::string_view path);

/// `path` as an absolute path: a relative one is taken inside `working_folder` (left as written
/// when that is empty: there is nothing to take it against); "." and repeated "/" are dropped,
/// and the part up to the last ".." is resolved through the file system, links followed as the
/// kernel follows them, so that the path names the file the shell's own tools would open and
/// holds no ".." for the file checks to refuse. The rest is kept as written: the file's own name
/// is what the window shows, also when it is a link.
std::string absolute_startup_path(std::string_view path, std::string_view working_folder);

/// The arguments after the program path that do not start with "-" and name Markdown files,
/// in order, each made absolute against `working_folder` (`absolute_startup_path`). An
/// argument that is not valid UTF-8 cannot be answered as JSON text and is dropped.
std::vector<std::string> collect_startup_files(const std::vector<std::string>& argv,
                                               std::string_view working_folder);

/// The folder the process runs in, or "" when it cannot be told (it was removed).
std::string current_working_folder();

}  // namespace dreva::startup
