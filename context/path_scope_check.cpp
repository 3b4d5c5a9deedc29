/*
 * Tests file paths against allow and deny patterns after resolving them. The constructor resolves
 * the program's folders once; each check then resolves the argument, strips the pattern's base
 * folder and matches the remainder as a glob. Both sides are in resolved form, which the plain
 * prefix comparison relies on.
 */
#include "context/path_scope_check.hpp"

#include "context/glob.hpp"
#include "context/path_resolve.hpp"

namespace dreva::context {
namespace {

// The folders are resolved like the paths they are compared with, so a symbolic link in
// $XDG_DATA_HOME cannot hide the web view's folder behind another spelling.
std::string resolved_or_as_is(const std::string& folder) {
  // A folder that cannot be resolved, for example one that is not absolute, keeps its given
  // spelling.
  shell::Result<std::string> resolved = resolve_path(folder);
  return resolved ? *resolved : folder;
}

const std::string& folder_of(const shell::AppFolders& folders, FolderBase base) {
  switch (base) {
    case FolderBase::Config: return folders.config;
    case FolderBase::Data: return folders.data;
    case FolderBase::LocalData: return folders.local_data;
    case FolderBase::Cache: return folders.cache;
    case FolderBase::Log: return folders.log;
    case FolderBase::WebViewData: return folders.webview_data;
    case FolderBase::WebViewCache: return folders.webview_cache;
    case FolderBase::Root: break;
  }
  // Static because the function returns a reference, which must outlive the call.
  static const std::string root = "/";
  return root;
}

}  // namespace

// The folders are filled in by position, so this order must follow the member order of AppFolders.
// A link that changes after construction is not noticed.
PathScopeCheck::PathScopeCheck(const PathScope& scope, const shell::AppFolders& folders)
    : scope_(scope),
      folders_{resolved_or_as_is(folders.config),       resolved_or_as_is(folders.data),
               resolved_or_as_is(folders.local_data),   resolved_or_as_is(folders.cache),
               resolved_or_as_is(folders.log),          resolved_or_as_is(folders.webview_data),
               resolved_or_as_is(folders.webview_cache)} {}

bool PathScopeCheck::matches(const PathPattern& pattern, std::string_view resolved) const {
  // Root patterns see the whole path with its leading slash; patterns with another base see only
  // the part below their folder.
  if (pattern.base == FolderBase::Root) return glob_match(pattern.glob, resolved);
  const std::string& folder = folder_of(folders_, pattern.base);
  // An empty glob stands for the folder itself, not for its contents.
  if (pattern.glob.empty()) return resolved == folder;
  // The character after the prefix must be a slash: for folder "/d/app", "/d/app2/x" starts with
  // the folder's text but is not inside it. The size test also guards that index and asks for at
  // least one character after the slash.
  if (resolved.size() <= folder.size() + 1 || !resolved.starts_with(folder) ||
      resolved[folder.size()] != '/')
    return false;
  return glob_match(pattern.glob, resolved.substr(folder.size() + 1));
}

shell::Result<std::string> PathScopeCheck::check(std::string_view path) const {
  shell::Result<std::string> resolved = resolve_path(path);
  if (!resolved) return resolved;
  const auto matched = [&](std::span<const PathPattern> patterns) {
    for (const PathPattern& pattern : patterns)
      if (matches(pattern, *resolved)) return true;
    return false;
  };
  // A deny match wins over any allow match, and a path that matches no pattern is refused.
  if (matched(scope_.deny) || !matched(scope_.allow))
    return shell::Error{"forbidden path: " + std::string(path)};
  // Returns the resolved path, the one the patterns were tested on, rather than the caller's
  // spelling.
  return resolved;
}

}  // namespace dreva::context
