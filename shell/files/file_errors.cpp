#include "shell/files/file_errors.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dreva::shell::files {

std::string cause_of(int error_number) {
  switch (error_number) {
    case ENOENT: return "文件或其所在文件夹不存在";
    case EACCES:
    case EPERM: return "没有访问权限";
    case EROFS: return "所在磁盘是只读的";
    case ENOSPC: return "磁盘空间不足";
    case EDQUOT: return "超出了磁盘配额";
    case EFBIG: return "文件超过了系统允许的大小上限";
    case EISDIR: return "这是一个文件夹";
    case ENOTDIR: return "路径中的一部分不是文件夹";
    case ENAMETOOLONG: return "文件名太长";
    case EIO: return "磁盘读写出错";
    default: return std::strerror(error_number);
  }
}

Error file_failure(std::string_view action, std::string_view path, std::string_view cause) {
  return Error{"无法" + std::string(action) + " " + std::string(path) + "：" + std::string(cause)};
}

Result<int> open_regular_file(const std::string& real_path, std::string_view shown_path) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer, holding a
  // thread of the pool for as long.
  const int fd = ::open(real_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // The caller may still tell a missing file from other failures.
    const int error_number = errno;
    // A socket cannot be opened at all (ENXIO): the user is told what it is, not the system's
    // words for the failure.
    struct stat info{};
    const bool irregular = ::stat(real_path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
    Error failure =
        file_failure("打开", shown_path, irregular ? kNotARegularFile : cause_of(error_number));
    errno = error_number;
    return failure;
  }
  struct stat info{};
  if (::fstat(fd, &info) != 0) {
    const int error_number = errno;
    ::close(fd);
    return file_failure("读取", shown_path, cause_of(error_number));
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return file_failure("打开", shown_path, kNotARegularFile);
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

}  // namespace dreva::shell::files
