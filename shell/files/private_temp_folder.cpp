#include "shell/files/private_temp_folder.hpp"

#include <glib.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>

#include "shell/files/file_system.hpp"

namespace dreva::shell::files {

Result<PrivateTempFolder> PrivateTempFolder::create(const std::string& parent) {
  std::string base = parent.empty() ? std::string(g_get_tmp_dir()) : parent;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string pattern = base + "/dreva-markdown-XXXXXX";
  // mkdtemp creates the folder itself with mode 0700 and fails rather than reuse a name.
  if (::mkdtemp(pattern.data()) == nullptr)
    return Error{"cannot create a private temporary folder in " + base + ": " +
                 std::strerror(errno)};
  return PrivateTempFolder(std::move(pattern));
}

PrivateTempFolder::~PrivateTempFolder() {
  if (path_.empty()) return;
  // Our own folder: no scope applies, and the removal never follows a link out of it.
  const FileSystem fs(
      [](std::string_view path) -> Result<std::string> { return std::string(path); });
  (void)fs.remove(path_, true);
}

}  // namespace dreva::shell::files
