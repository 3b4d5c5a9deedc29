/*
 * Resolves an absolute path segment by segment, as the kernel would, without needing the target to
 * exist. A queue holds the segments still to visit and a string holds the path resolved so far. A
 * link puts its target's segments at the front of the queue, so they go through the same loop as
 * the original ones.
 */
#include "context/path_resolve.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstring>
#include <deque>

namespace dreva::context {
namespace {

// Linux gives up after 40 links in one resolution; so do we.
constexpr int kMaxLinks = 40;

void push_segments(std::deque<std::string>& queue, std::string_view path, bool front) {
  std::deque<std::string> segments;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    // Empty segments from leading, doubled or trailing slashes are skipped here.
    if (end > start) segments.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  if (front)
    queue.insert(queue.begin(), segments.begin(), segments.end());
  else
    queue.insert(queue.end(), segments.begin(), segments.end());
}

void drop_last_segment(std::string& resolved) {
  const std::size_t slash = resolved.rfind('/');
  // Keeps the root slash: "/a/b" becomes "/a", "/a" becomes "/", and "/" stays as it is.
  resolved.erase(slash == 0 ? 1 : slash);
}

}  // namespace

shell::Result<std::string> resolve_path(std::string_view path) {
  if (path.empty() || path.front() != '/')
    return shell::Error{"not an absolute path: " + std::string(path)};
  // The system calls below take C strings and would see only the part before a NUL.
  if (path.find('\0') != std::string_view::npos) return shell::Error{"path contains a NUL byte"};

  std::deque<std::string> pending;
  push_segments(pending, path, false);
  std::string resolved = "/";
  int links = 0;
  while (!pending.empty()) {
    std::string segment = std::move(pending.front());
    pending.pop_front();
    if (segment == ".") continue;
    if (segment == "..") {
      // The links before this ".." have already been followed, so it leaves the real folder. With
      // "l" linking to "b/c", "/a/l/../x" becomes "/a/b/x", not "/a/x".
      drop_last_segment(resolved);
      continue;
    }
    std::string candidate = resolved == "/" ? "/" + segment : resolved + "/" + segment;
    struct stat info{};
    // lstat describes the link itself; stat would follow it and never report one.
    if (lstat(candidate.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
      if (++links > kMaxLinks) return shell::Error{"too many symbolic links in " + std::string(path)};
      std::string target(PATH_MAX, '\0');
      const ssize_t length = readlink(candidate.c_str(), target.data(), target.size());
      // readlink truncates silently, so a completely filled buffer may hold only part of the
      // target and is refused.
      if (length < 0 || static_cast<std::size_t>(length) == target.size())
        return shell::Error{"cannot read the link " + candidate + ": " + std::strerror(errno)};
      target.resize(static_cast<std::size_t>(length));
      // An absolute target starts over at the root. A relative one continues from the link's own
      // folder, which resolved still holds because the candidate was not taken over.
      if (!target.empty() && target.front() == '/') resolved = "/";
      push_segments(pending, target, true);
      continue;
    }
    // A segment that does not exist (or is no folder) is taken as written.
    resolved = std::move(candidate);
  }
  return resolved;
}

}  // namespace dreva::context
