#pragma once
// Routing one host call: the access policy first, then the command's handler where it runs.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "shell/blocking_runner.hpp"
#include "shell/bridge.hpp"
#include "shell/bridge/access_policy.hpp"
#include "shell/bridge/command.hpp"

namespace dreva::shell::bridge {

/// The host's commands behind the access policy.
class CommandRouter final : public CommandDispatcher {
 public:
  /// `policy` and `blocking` (which runs the worker rows) outlive the router.
  CommandRouter(const AccessPolicy& policy, BlockingRunner& blocking)
      : policy_(policy), blocking_(blocking) {}

  /// Installs the rows; a key installed again replaces the earlier handler.
  void install(Commands commands);
  /// Where refusals are reported (standard error by default). Arguments are never written:
  /// store, credential and HTTP calls carry secrets.
  void set_log(std::function<void(std::string_view line)> log);

  /// Refuses a call the policy does not grant ("Command X not allowed by ACL") before any
  /// handler runs; a granted key without a row answers "Command X not found".
  void dispatch(BridgeRequest request, Responder respond) override;

 private:
  const AccessPolicy& policy_;
  BlockingRunner& blocking_;
  std::map<std::string, Command, std::less<>> commands_;
  std::function<void(std::string_view)> log_;
};

}  // namespace dreva::shell::bridge
