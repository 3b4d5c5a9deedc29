#pragma once
// The external-open command: the URL test, then the desktop's handler.

#include "shell/bridge/command.hpp"
#include "shell/external_opener.hpp"

namespace dreva::startup {

/// "opener.open_url" {path}: refused or not allowed targets never reach `opener`.
shell::bridge::Commands opener_commands(shell::ExternalOpener opener);

}  // namespace dreva::startup
