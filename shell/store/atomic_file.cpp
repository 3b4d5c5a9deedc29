#include "shell/store/atomic_file.hpp"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace dreva::shell {
namespace {

Error failure(const std::string& path, const char* what, int error_number) {
  return Error{"could not write " + path + ": " + what + ": " + std::strerror(error_number)};
}

// Closes and removes the temporary file unless the rename took it over.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string pattern) : path_(std::move(pattern)) {
    fd_ = g_mkstemp_full(path_.data(), O_WRONLY | O_CLOEXEC, 0600);
  }
  ~TemporaryFile() {
    close();
    if (!kept_) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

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
  bool kept_ = false;
};

}  // namespace

Result<Done> write_file_atomically(const std::string& path, std::string_view contents,
                                   const BeforeRename& before_rename) {
  // Same folder as the target, so the rename stays on one file system and is atomic.
  const auto slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string(".") : path.substr(0, slash ? slash : 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
    return failure(path, "cannot create its folder", errno);

  TemporaryFile temporary(folder + "/." + name + ".XXXXXX");
  if (temporary.fd() < 0) return failure(path, "cannot create a temporary file", errno);

  std::string_view rest = contents;
  while (!rest.empty()) {
    const ssize_t written = ::write(temporary.fd(), rest.data(), rest.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return failure(path, "write failed", errno);
    }
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  if (::fsync(temporary.fd()) != 0) return failure(path, "flush failed", errno);
  if (temporary.close() != 0) return failure(path, "close failed", errno);

  if (before_rename) {
    if (Result<Done> allowed = before_rename(temporary.path()); !allowed)
      return Error{"could not write " + path + ": " + allowed.error()};
  }
  if (::rename(temporary.path().c_str(), path.c_str()) != 0)
    return failure(path, "rename failed", errno);
  temporary.keep();
  return done;
}

}  // namespace dreva::shell
