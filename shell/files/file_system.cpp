/*
 * Carries out file and folder operations on paths that the scope check has resolved first.
 * Operations on what a path names (reading, writing, listing, creating, fingerprinting) start from
 * real(), which follows links; stat and remove start from location(), which keeps the last link so
 * that the link itself can be examined or deleted. File content comes in through
 * read_regular_file, shared by read_file and fingerprint, and goes out through replace_file. The
 * methods are const and share only the path check, so each call works on its own descriptors and
 * buffers.
 */
#include "shell/files/file_system.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include "shell/files/atomic_write.hpp"
#include "shell/files/file_errors.hpp"
#include "shell/utf8_text.hpp"

namespace dreva::shell::files {
namespace {

// Takes the error number as a value, so a caller that has to clean up first can save errno and
// pass it later. With ENOENT the text reads like "failed to stat /a: No such file or directory".
Error failure(std::string_view what, std::string_view path, int error_number) {
  return Error{std::string(what) + " " + std::string(path) + ": " + std::strerror(error_number)};
}

// Closes a file descriptor when it goes out of scope.
class Fd {
 public:
  // Takes ownership of the descriptor. A negative one is accepted and never closed, so the result
  // of open can be wrapped at once and tested through get() afterwards.
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Two owners would close the same number twice, and the second close could hit a descriptor that
  // another thread has just been given.
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// closedir also closes the descriptor under the stream. That is why the callers hand fdopendir a
// duplicate and keep their own Fd for the calls relative to the folder.
struct DirClose {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirPtr = std::unique_ptr<DIR, DirClose>;

// Names travel as JSON text: a name that is not UTF-8 is shown with U+FFFD instead of failing.
std::string displayable(const char* name) { return valid_utf8(std::string_view(name)); }

// The cast comes first so that the multiplication is done in 64 bits. 1700000000 s and 250999999
// ns give 1700000000250: the rest of the millisecond is cut off, not rounded.
std::optional<std::int64_t> mtime_ms(const struct stat& info) {
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}

// Empties and removes the folder `name` inside the open folder `parent`, descending through
// descriptors opened with O_NOFOLLOW, so a link inside is removed itself and never entered.
Result<Done> remove_tree_at(int parent, const std::string& name, const std::string& shown) {
  Fd folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.get() < 0) return failure("failed to remove", shown, errno);
  const int dup_fd = ::dup(folder.get());
  if (dup_fd < 0) return failure("failed to remove", shown, errno);
  DirPtr dir(::fdopendir(dup_fd));
  if (!dir) {
    ::close(dup_fd);
    return failure("failed to remove", shown, errno);
  }
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string child = entry->d_name;
    // Following ".." would climb out of the folder being removed, and "." would enter it again.
    if (child == "." || child == "..") continue;
    struct stat info{};
    // Looks at the entry itself, so a link to a folder is not S_ISDIR and goes to unlinkat below.
    // If a folder is swapped for a link after this check, O_NOFOLLOW makes the openat of the
    // nested call fail.
    if (::fstatat(folder.get(), child.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
      return failure("failed to remove", shown + "/" + child, errno);
    if (S_ISDIR(info.st_mode)) {
      if (Result<Done> removed = remove_tree_at(folder.get(), child, shown + "/" + child); !removed)
        return removed;
    } else if (::unlinkat(folder.get(), child.c_str(), 0) != 0) {
      return failure("failed to remove", shown + "/" + child, errno);
    }
  }
  // Works only on an empty folder, hence after the loop. An entry that someone adds meanwhile
  // makes this fail instead of being lost.
  if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0)
    return failure("failed to remove", shown, errno);
  return done;
}

// Reads a regular file (refused without waiting when it is none) chunk by chunk; answers what
// fstat said of it.
Result<struct stat> read_regular_file(const std::string& real_path, std::string_view path,
                                      const std::function<void(std::span<const std::uint8_t>)>& take) {
  Result<int> opened = open_regular_file(real_path, path);
  if (!opened) return Error{opened.error()};
  Fd file(*opened);
  struct stat info{};
  // Taken before the first read and from the same descriptor, so it describes the very file that
  // is read, even if the path is given to another file meanwhile.
  if (::fstat(file.get(), &info) != 0) return file_failure("读取", path, cause_of(errno));
  // 64 KiB reads: few system calls, and small enough for a worker thread's stack.
  std::uint8_t buffer[64 * 1024];
  for (;;) {
    // A read may return fewer bytes than asked for; only 0 means the end. An interrupted read is
    // repeated, and an empty file ends the loop without a call to `take`.
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return file_failure("读取", path, cause_of(errno));
    }
    if (n == 0) break;
    // The span points into the reused buffer and holds good only during the call, so `take` must
    // copy what it wants to keep.
    take(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(n)));
  }
  return info;
}

}  // namespace

Result<std::string> FileSystem::real(std::string_view path) const { return check_(path); }

Result<std::string> FileSystem::location(std::string_view path) const {
  // The target must be in scope as well: a link is only handled when what it names is.
  if (Result<std::string> target = check_(path); !target) return target;
  // Without this, "/docs/link/" would have an empty last name. Trimmed, it splits into "/docs" and
  // "link"; if the check answers "/srv/docs" for the folder, the result is "/srv/docs/link", with
  // the link unresolved.
  std::string_view trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
  const std::size_t slash = trimmed.rfind('/');
  if (slash == std::string_view::npos) return check_(path);
  const std::string_view name = trimmed.substr(slash + 1);
  // "." and ".." name folders, never links; the root has no folder of its own.
  if (name.empty() || name == "." || name == "..") return check_(path);
  // For "/a" the part before the slash is empty, so the root is named explicitly; the return below
  // likewise avoids "//a".
  Result<std::string> folder =
      check_(slash == 0 ? std::string_view("/") : trimmed.substr(0, slash));
  if (!folder) return folder;
  return (*folder == "/" ? std::string("/") : *folder + "/") + std::string(name);
}

Result<bool> FileSystem::exists(std::string_view path) const {
  Result<std::string> target = real(path);
  if (!target) return Error{target.error()};
  struct stat info{};
  if (::stat(target->c_str(), &info) == 0) return true;
  // ENOTDIR arises for "/a.txt/b" when a.txt is a file: nothing can exist there. Other failures,
  // such as a denied folder, leave the question open and are reported as errors.
  if (errno == ENOENT || errno == ENOTDIR) return false;
  return failure("failed to check", path, errno);
}

Result<Done> FileSystem::create_dir(std::string_view path, bool recursive, unsigned mode) const {
  Result<std::string> target = real(path);
  if (!target) return Error{target.error()};
  if (recursive) {
    if (g_mkdir_with_parents(target->c_str(), static_cast<int>(mode)) != 0)
      return failure("failed to create the folder", path, errno);
    return done;
  }
  if (::mkdir(target->c_str(), static_cast<mode_t>(mode)) != 0)
    return failure("failed to create the folder", path, errno);
  return done;
}

Result<std::vector<DirEntry>> FileSystem::read_dir(std::string_view path) const {
  Result<std::string> target = real(path);
  if (!target) return Error{target.error()};
  Fd folder(::open(target->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return failure("failed to read the folder", path, errno);
  const int dup_fd = ::dup(folder.get());
  DirPtr dir(dup_fd >= 0 ? ::fdopendir(dup_fd) : nullptr);
  if (!dir) {
    // Saved before the close below, which may overwrite errno.
    const int error_number = errno;
    if (dup_fd >= 0) ::close(dup_fd);
    return failure("failed to read the folder", path, error_number);
  }
  std::vector<DirEntry> entries;
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    DirEntry item{displayable(entry->d_name)};
    struct stat info{};
    // Uses the raw name, since the displayable one may differ from the bytes on disk. An entry
    // that vanished since it was listed stays in the result with all three flags false.
    if (::fstatat(folder.get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
      item.is_directory = S_ISDIR(info.st_mode);
      item.is_file = S_ISREG(info.st_mode);
      item.is_symlink = S_ISLNK(info.st_mode);
    }
    entries.push_back(std::move(item));
  }
  return entries;
}

Result<Bytes> FileSystem::read_file(std::string_view path) const {
  Result<std::string> target = real(path);
  if (!target) return Error{target.error()};
  Bytes bytes;
  Result<struct stat> read = read_regular_file(
      *target, path, [&bytes](std::span<const std::uint8_t> chunk) {
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
      });
  if (!read) return Error{read.error()};
  return bytes;
}

Result<Fingerprint> FileSystem::fingerprint(std::string_view path) const {
  Result<std::string> target = real(path);
  if (!target) return Error{target.error()};
  struct stat seen{};
  // Separates a missing file, which is a valid answer here, from a failure. The values returned
  // below come from the later fstat, not from `seen`.
  if (::stat(target->c_str(), &seen) != 0) {
    if (errno == ENOENT) return Fingerprint{};
    return file_failure("读取", path, cause_of(errno));
  }
  // The FNV-1a starting value, which is also the hash of an empty file. Each byte is XORed in
  // before the multiplication, which wraps modulo 2^32; the single byte "a" gives 0xE40C292C.
  // Changing the order or a constant breaks the match with the page's own hash.
  std::uint32_t hash = 2166136261u;
  Result<struct stat> read =
      read_regular_file(*target, path, [&hash](std::span<const std::uint8_t> chunk) {
        for (const std::uint8_t byte : chunk) hash = (hash ^ byte) * 16777619u;
      });
  if (!read) return Error{read.error()};
  const struct stat& info = *read;
  return Fingerprint{.exists = true,
                     .device = static_cast<std::uint64_t>(info.st_dev),
                     .inode = static_cast<std::uint64_t>(info.st_ino),
                     .size = static_cast<std::uint64_t>(info.st_size),
                     .mtime_ns = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                                 info.st_mtim.tv_nsec,
                     .hash = hash};
}

Result<FileInfo> FileSystem::stat(std::string_view path) const {
  Result<std::string> where = location(path);
  if (!where) return Error{where.error()};
  struct stat own{};
  // Serves only to tell whether the entry is a link; kind, size and time come from the stat below.
  // As both calls must succeed, a link whose target is missing gets an error.
  if (::lstat(where->c_str(), &own) != 0) return failure("failed to stat", path, errno);
  struct stat info{};
  if (::stat(where->c_str(), &info) != 0) return failure("failed to stat", path, errno);
  return FileInfo{.is_file = S_ISREG(info.st_mode),
                  .is_directory = S_ISDIR(info.st_mode),
                  .is_symlink = S_ISLNK(own.st_mode),
                  .size = static_cast<std::uint64_t>(info.st_size),
                  .mtime_ms = mtime_ms(info)};
}

Result<Done> FileSystem::write_file(std::string_view path,
                                    std::span<const std::uint8_t> bytes) const {
  Result<std::string> target = real(path);
  if (!target) return Error{target.error()};
  // The temporary file goes beside the real target, so a symlinked document stays a link.
  if (Result<Done> written = replace_file(*target, bytes); !written)
    return file_failure("保存", path, written.error());
  return done;
}

Result<Done> FileSystem::remove(std::string_view path, bool recursive) const {
  Result<std::string> where = location(path);
  if (!where) return Error{where.error()};
  struct stat info{};
  // lstat, so that a link to a folder is unlinked as a link and never reaches the folder branches,
  // even with `recursive`.
  if (::lstat(where->c_str(), &info) != 0) return failure("failed to remove", path, errno);
  if (!S_ISDIR(info.st_mode)) {
    if (::unlink(where->c_str()) != 0) return failure("failed to remove", path, errno);
    return done;
  }
  if (!recursive) {
    if (::rmdir(where->c_str()) != 0) return failure("failed to remove", path, errno);
    return done;
  }
  // "/srv/a/b" splits into "/srv/a" and "b", "/a" into "/" and "a". For "/" the name is empty, so
  // the openat in remove_tree_at fails before anything is removed.
  const std::size_t slash = where->rfind('/');
  const std::string parent = slash == 0 ? "/" : where->substr(0, slash);
  Fd parent_fd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (parent_fd.get() < 0) return failure("failed to remove", path, errno);
  return remove_tree_at(parent_fd.get(), where->substr(slash + 1), std::string(path));
}

}  // namespace dreva::shell::files
