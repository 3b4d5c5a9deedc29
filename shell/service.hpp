#pragma once
// A service of the shell: a named group of host commands the page can call.

#include <string_view>

#include "context/command_router.hpp"
#include "shell/app_folders.hpp"
#include "shell/host_runtime.hpp"

namespace dreva::shell {

/// What a service gets when it is installed: where to register its commands (under the
/// table keys "<name>.<command>") and the shared run-time state.
struct ServiceContext {
  context::CommandRouter& commands;
  HostRuntime& runtime;
  const AppFolders& folders;
};

/// One service added to the application; its commands are keyed "<name>.<command>".
class Service {
 public:
  virtual ~Service() = default;
  /// The service's name, the first half of its command keys.
  virtual std::string_view name() const = 0;
  /// Registers the service's handlers; called once, in the order the services were added.
  virtual void install(ServiceContext& /*context*/) {}
};

}  // namespace dreva::shell
