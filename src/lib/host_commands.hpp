#pragma once
// Every command of the host, gathered for the bridge's router.

#include "context/access_table.hpp"
#include "shell/bridge/command.hpp"
#include "shell/external_opener.hpp"
#include "shell/files/file_system.hpp"
#include "shell/files/path_service.hpp"
#include "shell/host_runtime.hpp"
#include "src/lib/host_service_set.hpp"
#include "src/lib/own_commands.hpp"

namespace dreva::startup {

/// What the commands act on; everything referenced outlives the router that holds the rows.
struct HostCommandSources {
  const OwnCommands& own;
  shell::HostRuntime& runtime;
  const shell::files::FileSystem& file_system;
  shell::files::PathService& paths;
  HostServiceSet& services;
  const context::AccessTable& table;
  shell::ExternalOpener opener;
};

/// The own, run-time, file, desktop, settings, credential, HTTP, menu and opener commands.
shell::bridge::Commands host_commands(HostCommandSources sources);

}  // namespace dreva::startup
