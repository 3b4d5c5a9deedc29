/*
 * Picks the Markdown files out of the program's arguments and turns each into an absolute path.
 * collect_startup_files filters by leading dash, UTF-8 and extension first, and hands only the
 * survivors to absolute_startup_path. There the path is split into segments, the part up to the
 * last ".." is resolved on disk, and the rest is joined on as text. A path without ".." is
 * therefore never looked up here.
 */
#include "src/lib/startup_files.hpp"

#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <span>

#include "context/path_resolve.hpp"

namespace dreva::startup {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool ascii_equal_lower(std::string_view text, std::string_view lower) {
  // The equal sizes keep lower[i] in range. Only `text` is folded, so `lower` must already be in
  // lower case.
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (g_ascii_tolower(text[i]) != lower[i]) return false;
  return true;
}

// The names between "/", without the empty ones and ".".
std::vector<std::string_view> segments_of(std::string_view path) {
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  // At the last segment `end` is the path's size, so `start` becomes size + 1 and the loop ends.
  // "/a//./b" gives "a" and "b".
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    if (!segment.empty() && segment != ".") segments.push_back(segment);
    start = end + 1;
  }
  return segments;
}

std::string joined(std::string folder, std::span<const std::string_view> segments) {
  for (const std::string_view segment : segments) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    folder += segment;
  }
  return folder.empty() ? "/" : folder;
}

}  // namespace

std::string absolute_startup_path(std::string_view path, std::string_view working_folder) {
  const bool relative = path.empty() || path.front() != '/';
  if (relative && working_folder.empty()) return std::string(path);
  const std::string whole =
      relative ? std::string(working_folder) + "/" + std::string(path) : std::string(path);
  // The segments are views into `whole`, which must stay alive and unchanged until they are joined
  // again.
  const std::vector<std::string_view> segments = segments_of(whole);
  // `up` counts the segments through the last "..". For "/a/../b/c.md" it is 2, so "/a/.." is
  // resolved and "b/c.md" is appended unresolved.
  std::size_t up = segments.size();
  while (up > 0 && segments[up - 1] != "..") --up;
  std::string folder = "/";
  if (up > 0) {
    // Dropping "x/.." by itself would be wrong where x is a link: the kernel goes up from the
    // link's target.
    shell::Result<std::string> resolved =
        context::resolve_path(joined("/", std::span(segments).first(up)));
    if (!resolved) return whole;
    folder = std::move(*resolved);
  }
  std::string absolute = joined(std::move(folder), std::span(segments).subspan(up));
  // "notes.md/" asks for a folder; the open says so rather than reading the file "notes.md".
  if (whole.back() == '/' && absolute.back() != '/') absolute += '/';
  return absolute;
}

std::string current_working_folder() {
  std::string folder(PATH_MAX, '\0');
  while (::getcwd(folder.data(), folder.size()) == nullptr) {
    if (errno != ERANGE) return {};
    // ERANGE means the buffer was too short for the path, so it doubles until the path fits; any
    // other error gives "".
    folder.resize(folder.size() * 2);
  }
  folder.resize(std::char_traits<char>::length(folder.c_str()));
  return folder;
}

bool is_markdown_path(std::string_view path) {
  while (!path.empty() && is_separator(path.back())) path.remove_suffix(1);
  std::size_t start = path.size();
  while (start > 0 && !is_separator(path[start - 1])) --start;
  const std::string_view name = path.substr(start);
  // A drive ("C:") or a root has no last name; neither has "..".
  if (name.empty() || name == ".." || (start == 0 && name.size() == 2 && name[1] == ':'))
    return false;
  const std::size_t dot = name.rfind('.');
  // A leading dot marks a hidden file, not an extension, so ".md" is refused while "a.b.MD" passes
  // by its last dot.
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = name.substr(dot + 1);
  return ascii_equal_lower(extension, "md") || ascii_equal_lower(extension, "markdown");
}

std::vector<std::string> collect_startup_files(const std::vector<std::string>& argv,
                                               std::string_view working_folder) {
  std::vector<std::string> files;
  for (std::size_t i = 1; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    // This also skips "-" and "--", and "--" does not end the options: a file named "-x.md" has to
    // be given as "./-x.md".
    if (!arg.empty() && arg.front() == '-') continue;
    if (!g_utf8_validate(arg.data(), static_cast<gssize>(arg.size()), nullptr)) continue;
    if (is_markdown_path(arg)) files.push_back(absolute_startup_path(arg, working_folder));
  }
  return files;
}

}  // namespace dreva::startup
