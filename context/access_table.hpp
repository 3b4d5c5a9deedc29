#pragma once
// The access table: which host commands the page may call, and in which scopes.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace dreva::context {

/// Where a call comes from: the app's own pages, or anything else.
enum class OriginKind { Local, Remote };

/// One grant of a command.
struct AllowedCommand {
  /// Glob matched against the calling window's label.
  std::string_view window_pattern;
  OriginKind origin = OriginKind::Local;
  /// The command scope the handler applies, if any.
  std::optional<std::uint64_t> scope_id;
};

/// A command key (an own command's name, or "<service>.<command>") and its grant.
struct CommandEntry {
  std::string_view key;
  AllowedCommand allowed;
};

/// A named permission of a catalogue and the commands it allows.
struct Permission {
  std::string_view name;
  std::span<const std::string_view> allows;
};

/// The per-user folder a path pattern is relative to.
enum class FolderBase { Root, Config, Data, LocalData, Cache, Log, WebViewData, WebViewCache };

/// A path pattern: an empty glob names the folder itself, else the glob matches what lies below
/// it; with FolderBase::Root the glob matches the whole absolute path.
struct PathPattern {
  FolderBase base;
  std::string_view glob;
};

/// A URL pattern of the HTTP scope: a scheme and a host (empty: any host), any port, any path.
struct UrlPattern {
  std::string_view scheme;
  std::string_view host;
};

/// Allow and deny lists of URLs for a command scope.
struct UrlScope {
  std::span<const UrlPattern> allow;
  std::span<const UrlPattern> deny;
};

/// A command scope under its id.
struct CommandScopeEntry {
  std::uint64_t id;
  UrlScope scope;
};

/// Allow and deny lists of paths for the file-system service.
struct PathScope {
  std::span<const PathPattern> allow;
  std::span<const PathPattern> deny;
};

/// The resolved access table of the window "main".
struct AccessTable {
  /// The program's own permission catalogue.
  std::span<const Permission> own_permissions;
  std::span<const CommandEntry> commands;
  std::span<const CommandScopeEntry> command_scopes;
  /// The service whose commands the global path scope applies to.
  std::string_view file_system_service;
  PathScope file_system_scope;
};

/// The program's access table (constant data).
const AccessTable& access_table();

}  // namespace dreva::context
