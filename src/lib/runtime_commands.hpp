#pragma once
// The page's commands of the shared run-time state: event listeners and resource release.

#include "shell/bridge/command.hpp"
#include "shell/host_runtime.hpp"

namespace dreva::startup {

/// "event.listen" {event, handler} -> listener id, "event.unlisten" {event, eventId},
/// "resources.close" {rid}, the page's draft, the file-size limit and the start-up notices.
/// `runtime` outlives the router that holds the rows.
shell::bridge::Commands runtime_commands(shell::HostRuntime& runtime);

}  // namespace dreva::startup
