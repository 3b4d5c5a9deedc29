#pragma once
// The access decision for one call of the page, made before any handler runs.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "context/access_table.hpp"
#include "shell/bridge/access_policy.hpp"
#include "shell/result.hpp"

namespace dreva::context {

using shell::bridge::Caller;
using shell::bridge::Grant;
using shell::bridge::not_allowed_message;

/// The origin kind of `origin`: Local only for the app's own origin.
OriginKind origin_kind(std::string_view origin);

/// Grants `command` to `caller` or refuses it with "Command X not allowed by ACL".
shell::Result<Grant> check_command(const AccessTable& table, std::string_view command,
                                   const Caller& caller);

/// The table key of the name the page called. The table keys own commands by their bare name
/// ("run_command") and service commands as "<service>.<command>" ("fs.read_file"): a name that
/// is a key as it stands is that key; otherwise its first "_" becomes "." (the page's
/// "fs_read_file" is "fs.read_file").
std::string command_key_for(const AccessTable& table, std::string_view page_name);

/// The bridge's access policy over the access table.
class TableAccessPolicy final : public shell::bridge::AccessPolicy {
 public:
  /// `table` outlives the policy.
  explicit TableAccessPolicy(const AccessTable& table) : table_(table) {}
  std::string key_for(std::string_view page_name) const override {
    return command_key_for(table_, page_name);
  }
  shell::Result<Grant> check(std::string_view key, const Caller& caller) const override {
    return check_command(table_, key, caller);
  }

 private:
  const AccessTable& table_;
};

}  // namespace dreva::context
