#include "src/lib/startup_files.hpp"

#include <glib.h>

namespace dreva::startup {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool ascii_equal_lower(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (g_ascii_tolower(text[i]) != lower[i]) return false;
  return true;
}

}  // namespace

bool is_markdown_path(std::string_view path) {
  while (!path.empty() && is_separator(path.back())) path.remove_suffix(1);
  std::size_t start = path.size();
  while (start > 0 && !is_separator(path[start - 1])) --start;
  const std::string_view name = path.substr(start);
  // A drive ("C:") or a root has no last name; neither has "..".
  if (name.empty() || name == ".." || (start == 0 && name.size() == 2 && name[1] == ':'))
    return false;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = name.substr(dot + 1);
  return ascii_equal_lower(extension, "md") || ascii_equal_lower(extension, "markdown");
}

std::vector<std::string> collect_startup_files(const std::vector<std::string>& argv) {
  std::vector<std::string> files;
  for (std::size_t i = 1; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    if (!arg.empty() && arg.front() == '-') continue;
    if (!g_utf8_validate(arg.data(), static_cast<gssize>(arg.size()), nullptr)) continue;
    if (is_markdown_path(arg)) files.push_back(arg);
  }
  return files;
}

}  // namespace dreva::startup
