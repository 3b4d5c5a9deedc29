#include "shell/files/atomic_write.hpp"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "shell/files/file_errors.hpp"

namespace dreva::shell::files {
namespace {

constexpr std::string_view kTemporaryMark = ".dreva-";
constexpr std::size_t kTemporarySuffix = 6;  // the XXXXXX of mkstemp
constexpr std::size_t kNameMax = 255;  // bytes of one name on every file system we write to

// Whether a name is one of our temporary files: ".<name>.dreva-XXXXXX".
bool is_temporary_name(std::string_view name) {
  if (name.size() < 2 + kTemporaryMark.size() + kTemporarySuffix || name.front() != '.') return false;
  const std::size_t mark = name.size() - kTemporarySuffix - kTemporaryMark.size();
  return name.substr(mark, kTemporaryMark.size()) == kTemporaryMark;
}

// ".<name>.dreva-XXXXXX", with the name cut (at a character's start) so that the whole fits one
// name: a file whose own name is near the limit could be read but never saved.
std::string temporary_pattern(const std::string& folder, std::string_view name) {
  const std::size_t room = kNameMax - 1 - kTemporaryMark.size() - kTemporarySuffix;
  if (name.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name = name.substr(0, cut);
  }
  return folder + "/." + std::string(name) + std::string(kTemporaryMark) + "XXXXXX";
}

// Temporary files left by a writer that died: each writer holds a lock on its own for as long
// as it writes, so a file whose lock can be taken belongs to nobody any more.
void remove_stale_temporaries(const std::string& folder) {
  const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd < 0) return;
  const int listing_fd = ::dup(folder_fd);
  DIR* dir = listing_fd >= 0 ? ::fdopendir(listing_fd) : nullptr;
  if (!dir) {
    if (listing_fd >= 0) ::close(listing_fd);
    ::close(folder_fd);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    if (!is_temporary_name(entry->d_name)) continue;
    const int fd =
        ::openat(folder_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info{};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlinkat(folder_fd, entry->d_name, 0);
    ::close(fd);
  }
  ::closedir(dir);
  ::close(folder_fd);
}

// The folder's entry of the renamed file reaches the disk too, not only its content.
void sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Whether the file's own permissions let this user replace it. Root may write anything, so for
// root a file without any write bit counts as read-only, as it does for other tools.
bool may_write(const std::string& path, const struct stat& info) {
  if (::geteuid() == 0) return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
  return ::access(path.c_str(), W_OK) == 0 || errno != EACCES;
}

// The temporary file; closed and removed unless the rename took it over.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string pattern) : path_(std::move(pattern)) {
    const std::string pattern_copy = path_;
    // The lock tells a cleaner that this file is in use; a cleaner that took the lock between
    // the creation and ours has removed the file, so it is made anew.
    for (int attempt = 0; attempt < 3; ++attempt) {
      path_ = pattern_copy;
      fd_ = g_mkstemp_full(path_.data(), O_WRONLY | O_CLOEXEC, 0600);
      if (fd_ < 0) break;
      struct stat own{};
      struct stat named{};
      if (::flock(fd_, LOCK_EX) == 0 && ::fstat(fd_, &own) == 0 &&
          ::stat(path_.c_str(), &named) == 0 && own.st_ino == named.st_ino &&
          own.st_dev == named.st_dev)
        break;
      ::close(fd_);
      fd_ = -1;
    }
    created_ = fd_ >= 0;
  }
  ~TemporaryFile() {
    if (created_ && !kept_) ::unlink(path_.c_str());
    close();
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool opened() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  int close() {
    if (fd_ < 0) return 0;
    const int status = ::close(fd_);
    fd_ = -1;
    return status;
  }
  void keep() { kept_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool created_ = false;
  bool kept_ = false;
};

mode_t current_umask() {
  // umask can only be read by setting it; the value is restored at once.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

}  // namespace

Result<Done> replace_file(const std::string& real_path, std::span<const std::uint8_t> bytes,
                          const BeforeReplace& before_replace,
                          std::optional<unsigned> new_file_mode) {
  const std::size_t slash = real_path.rfind('/');
  if (slash == std::string::npos || slash + 1 == real_path.size()) return Error{"not a file path"};
  const std::string folder = slash == 0 ? "/" : real_path.substr(0, slash);
  const std::string name = real_path.substr(slash + 1);

  struct stat existing{};
  mode_t mode = new_file_mode ? static_cast<mode_t>(*new_file_mode) : 0666 & ~current_umask();
  if (::stat(real_path.c_str(), &existing) == 0) {
    if (!S_ISREG(existing.st_mode)) return Error{std::string(kNotARegularFile)};
    if (!may_write(real_path, existing)) return Error{"文件是只读的，没有写入它的权限"};
    mode = existing.st_mode & 07777;
  } else if (errno != ENOENT) {
    return Error{cause_of(errno)};
  }

  TemporaryFile temporary(temporary_pattern(folder, name));
  if (!temporary.opened()) {
    const int error_number = errno;
    if (error_number == EACCES || error_number == EPERM)
      return Error{"所在文件夹 " + folder + " 不允许写入"};
    return Error{cause_of(error_number)};
  }
  if (::fchmod(temporary.fd(), mode) != 0) {
    const int error_number = errno;
    temporary.close();
    return Error{cause_of(error_number)};
  }
  std::span<const std::uint8_t> rest = bytes;
  while (!rest.empty()) {
    const ssize_t written = ::write(temporary.fd(), rest.data(), rest.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      const int error_number = errno;
      temporary.close();
      return Error{cause_of(error_number)};
    }
    rest = rest.subspan(static_cast<std::size_t>(written));
  }
  if (::fsync(temporary.fd()) != 0) {
    const int error_number = errno;
    temporary.close();
    return Error{cause_of(error_number)};
  }
  // The file stays open, and so locked against the cleaner, until the rename took it over.
  if (before_replace) {
    if (Result<Done> allowed = before_replace(temporary.path()); !allowed) return allowed;
  }
  if (::rename(temporary.path().c_str(), real_path.c_str()) != 0) return Error{cause_of(errno)};
  temporary.keep();
  sync_folder(folder);
  remove_stale_temporaries(folder);
  return done;
}

}  // namespace dreva::shell::files
