#include "shell/files/atomic_write.hpp"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dreva::shell::files {
namespace {

Error failure(const char* what, int error_number) {
  return Error{std::string(what) + ": " + std::strerror(error_number)};
}

// The temporary file; closed and removed unless the rename took it over.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string pattern) : path_(std::move(pattern)) {
    fd_ = g_mkstemp_full(path_.data(), O_WRONLY | O_CLOEXEC, 0600);
    created_ = fd_ >= 0;
  }
  ~TemporaryFile() {
    close();
    if (created_ && !kept_) ::unlink(path_.c_str());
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
    if (!S_ISREG(existing.st_mode)) return Error{"not a regular file"};
    mode = existing.st_mode & 07777;
  } else if (errno != ENOENT) {
    return failure("cannot read its mode", errno);
  }

  TemporaryFile temporary(folder + "/." + name + ".dreva-XXXXXX");
  if (!temporary.opened()) return failure("cannot create a temporary file", errno);
  if (::fchmod(temporary.fd(), mode) != 0) {
    const int error_number = errno;
    temporary.close();
    return failure("cannot set the mode", error_number);
  }
  std::span<const std::uint8_t> rest = bytes;
  while (!rest.empty()) {
    const ssize_t written = ::write(temporary.fd(), rest.data(), rest.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      const int error_number = errno;
      temporary.close();
      return failure("write failed", error_number);
    }
    rest = rest.subspan(static_cast<std::size_t>(written));
  }
  if (::fsync(temporary.fd()) != 0) {
    const int error_number = errno;
    temporary.close();
    return failure("flush failed", error_number);
  }
  if (temporary.close() != 0) return failure("close failed", errno);
  if (before_replace) {
    if (Result<Done> allowed = before_replace(temporary.path()); !allowed) return allowed;
  }
  if (::rename(temporary.path().c_str(), real_path.c_str()) != 0)
    return failure("rename failed", errno);
  temporary.keep();
  return done;
}

}  // namespace dreva::shell::files
