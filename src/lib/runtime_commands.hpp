#pragma once
// The page's commands of the shared run-time state: event listeners and resource release.

#include "context/command_router.hpp"
#include "shell/host_runtime.hpp"

namespace dreva::startup {

/// "event.listen" {event, handler} -> listener id, "event.unlisten" {event, eventId},
/// "resources.close" {rid}.
void install_runtime_commands(context::CommandRouter& router, shell::HostRuntime& runtime);

}  // namespace dreva::startup
