#pragma once
// The GTK 3 and WebKitGTK backend of the application.

#include <functional>
#include <memory>
#include <vector>

#include "shell/application.hpp"

namespace dreva::shell::gtk {

/// Opens the display (gtk_init_check: a missing display is an error, not an exit) and
/// prepares the web engine with the app scheme.
Result<std::unique_ptr<Application>> build_application(const AppDescription& description,
                                                       std::function<void()> setup_hook,
                                                       LifecycleHooks hooks);

}  // namespace dreva::shell::gtk
