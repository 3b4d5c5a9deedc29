#pragma once
// Routing one host call: the access check first, then the command's handler.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "context/access_check.hpp"

namespace dreva::context {

/// A command's handler: the call's arguments and the scopes its grant carries.
using CommandHandler =
    std::function<shell::Result<nlohmann::json>(const nlohmann::json& args, const Grant& grant)>;

/// The handlers of the host's commands behind the access table.
class CommandRouter {
 public:
  explicit CommandRouter(const AccessTable& table) : table_(table) {}

  /// Installs the handler of `command`.
  void add(std::string_view command, CommandHandler handler);

  /// Refuses a command the table does not grant ("Command X not allowed by ACL") before any
  /// handler runs; a granted command without a handler answers "Command X not found".
  shell::Result<nlohmann::json> dispatch(std::string_view command, const Caller& caller,
                                         const nlohmann::json& args) const;

 private:
  const AccessTable& table_;
  std::map<std::string, CommandHandler, std::less<>> handlers_;
};

}  // namespace dreva::context
