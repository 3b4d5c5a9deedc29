/*
 * Splits the folder off a path, creates it when missing and passes the bytes to
 * files::replace_file, putting the path in front of any error.
 */
#include "shell/store/atomic_file.hpp"

#include <glib.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>

namespace dreva::shell {

Result<Done> write_file_atomically(const std::string& path, std::string_view contents,
                                   const BeforeRename& before_rename) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return Error{"could not write " + path + ": not a file path"};
  // A slash at 0 is the root itself: "/a.json" gives "/" instead of an empty string, while
  // "/d/a.json" gives "/d".
  const std::string folder = path.substr(0, slash ? slash : 1);
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
    return Error{"could not write " + path + ": cannot create its folder: " + std::strerror(errno)};
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size());
  if (Result<Done> written = files::replace_file(path, bytes, before_rename, 0600); !written)
    return Error{"could not write " + path + ": " + written.error()};
  return done;
}

}  // namespace dreva::shell
