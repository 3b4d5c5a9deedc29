/*
 * Decides whether a call may run. The page's name is first turned into a table key, then the
 * entries under that key are matched against the caller's origin and window label. A match yields
 * the scopes the handler must apply; nothing is kept between calls.
 */
#include "context/access_check.hpp"

#include "context/glob.hpp"
#include "shell/schemes.hpp"

namespace dreva::context {

OriginKind origin_kind(std::string_view origin) {
  return origin == shell::kAppOrigin ? OriginKind::Local : OriginKind::Remote;
}

namespace {

bool is_key(const AccessTable& table, std::string_view name) {
  for (const CommandEntry& entry : table.commands)
    if (entry.key == name) return true;
  return false;
}

}  // namespace

std::string command_key_for(const AccessTable& table, std::string_view page_name) {
  std::string key(page_name);
  // Tested first, since an own command such as "run_command" would otherwise become "run.command",
  // which is no key.
  if (is_key(table, page_name)) return key;
  if (const std::size_t underscore = key.find('_'); underscore != std::string::npos)
    key[underscore] = '.';
  return key;
}

shell::Result<Grant> check_command(const AccessTable& table, std::string_view command,
                                   const Caller& caller) {
  const OriginKind origin = origin_kind(caller.origin);
  bool granted = false;
  Grant grant;
  for (const CommandEntry& entry : table.commands) {
    if (entry.key != command) continue;
    const AllowedCommand& allowed = entry.allowed;
    if (allowed.origin != origin ||
        !glob_match(allowed.window_pattern, caller.window_label, GlobOptions{}))
      continue;
    granted = true;
    // The loop goes on after a match, so a further matching entry of the same command would add
    // its scope id too.
    if (allowed.scope_id) grant.command_scope_ids.push_back(*allowed.scope_id);
  }
  if (!granted) return shell::Error{not_allowed_message(command)};
  const std::string_view prefix = table.file_system_service;
  // With the service "fs", "fs.read_file" has '.' at index 2 and sets the flag, while "fsx.read"
  // does not. The size test keeps that index in range.
  grant.file_system_scope = command.size() > prefix.size() && command.starts_with(prefix) &&
                            command[prefix.size()] == '.';
  return grant;
}

}  // namespace dreva::context
