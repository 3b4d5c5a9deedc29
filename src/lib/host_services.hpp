#pragma once
// The host's five services, in the order they are added.

#include <memory>
#include <vector>

#include "shell/opener_service.hpp"
#include "shell/service.hpp"

namespace dreva::startup {

/// File system, dialogs, settings store, external open and HTTP, in that order: the order in
/// which the application builder sets them up.
std::vector<std::unique_ptr<shell::Service>> host_services(
    shell::ExternalOpener opener = shell::open_with_default_handler);

}  // namespace dreva::startup
