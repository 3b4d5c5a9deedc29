#pragma once
// The access decision for one call of the page, made before any handler runs.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "context/access_table.hpp"
#include "shell/result.hpp"

namespace dreva::context {

/// Who makes a call: the window's label and the calling page's origin ("dreva://app").
struct Caller {
  std::string_view window_label;
  std::string_view origin;
};

/// What a granted call carries to its handler: the scopes it must apply.
struct Grant {
  std::vector<std::uint64_t> command_scope_ids;
  /// The call is a file-system command: every path argument passes the global path scope.
  bool file_system_scope = false;
};

/// The origin kind of `origin`: Local only for the app's own origin.
OriginKind origin_kind(std::string_view origin);

/// The refusal text for a command the table does not grant.
std::string not_allowed_message(std::string_view command);

/// Grants `command` to `caller` or refuses it with "Command X not allowed by ACL".
shell::Result<Grant> check_command(const AccessTable& table, std::string_view command,
                                   const Caller& caller);

}  // namespace dreva::context
