#pragma once
// The file-system service: what the page may do with files and folders.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/file_table.hpp"
#include "shell/files/path_check.hpp"
#include "shell/result.hpp"

namespace dreva::shell::files {

/// One entry of a folder, seen without following symbolic links: a link is neither a folder
/// nor a file, so a link loop cannot trap a recursive listing.
struct DirEntry {
  std::string name;
  bool is_directory = false;
  bool is_file = false;
  bool is_symlink = false;
};

/// What stat answers: kind and size of what the path names (links followed), and whether the
/// path itself is a link.
struct FileInfo {
  bool is_file = false;
  bool is_directory = false;
  bool is_symlink = false;
  std::uint64_t size = 0;
  /// Milliseconds since 1970, when the system knows it.
  std::optional<std::int64_t> mtime_ms;
};

/// What a file was when it was last looked at: a save compares it with what is there now.
/// `hash` is the 32-bit FNV-1a of the content, which the page computes the same way.
struct Fingerprint {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
  std::uint32_t hash = 0;
};

/// The service's operations. Every path goes through the scope check first; a refused or
/// failed operation changes nothing on disk. Safe to call from several threads at once.
class FileSystem {
 public:
  explicit FileSystem(PathCheck check) : check_(std::move(check)) {}

  Result<bool> exists(std::string_view path) const;
  /// Makes the folder with `mode` less the umask; `recursive` also makes missing parents and
  /// accepts an existing folder, otherwise an existing one fails (an exclusive creation).
  Result<Done> create_dir(std::string_view path, bool recursive, unsigned mode = 0777) const;
  Result<std::vector<DirEntry>> read_dir(std::string_view path) const;
  /// The whole content of a regular file (a text file is read the same way; the page decodes).
  Result<Bytes> read_file(std::string_view path) const;
  Result<FileInfo> stat(std::string_view path) const;
  /// The file's identity, size, time and content hash; `exists` false when it is not there.
  /// Anything but a regular file is refused, without waiting on it.
  Result<Fingerprint> fingerprint(std::string_view path) const;
  /// Replaces the file atomically: through a symbolic link the link's target is replaced and
  /// the link stays; an existing file keeps its mode; a failure leaves the old content.
  Result<Done> write_file(std::string_view path, std::span<const std::uint8_t> bytes) const;
  /// Removes a file, a link (never what it points to) or an empty folder; `recursive` removes
  /// a folder with everything in it without following any link inside.
  Result<Done> remove(std::string_view path, bool recursive) const;

 private:
  // The real path of what `path` names, all links followed.
  Result<std::string> real(std::string_view path) const;
  // Where the entry itself lies: its folder's real path and its own name, its last link
  // not followed.
  Result<std::string> location(std::string_view path) const;

  PathCheck check_;
};

}  // namespace dreva::shell::files
