#pragma once
// The one path check that every file-system handler calls.

#include <string>
#include <string_view>

#include "context/access_table.hpp"
#include "shell/app_folders.hpp"
#include "shell/result.hpp"

namespace dreva::context {

/// Applies a path scope against the program's folders, resolved once.
class PathScopeCheck {
 public:
  PathScopeCheck(const PathScope& scope, const shell::AppFolders& folders);

  /// The resolved path when `path` is allowed (it matches an allow pattern and no deny pattern,
  /// after ".", ".." and symbolic links are resolved); otherwise the refusal.
  shell::Result<std::string> check(std::string_view path) const;

 private:
  bool matches(const PathPattern& pattern, std::string_view resolved) const;

  PathScope scope_;
  shell::AppFolders folders_;
};

}  // namespace dreva::context
