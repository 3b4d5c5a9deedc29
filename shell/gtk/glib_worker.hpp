#pragma once
// Blocking work on GLib's bounded worker pool, answered on the main loop.

#include "shell/services/service_commands.hpp"

namespace dreva::shell::gtk {

/// A BlockingRunner over GTask: `work` runs on a pool thread, `done` on the thread-default
/// main context of the caller (the main loop when called from the main thread).
services::BlockingRunner glib_blocking_runner();

}  // namespace dreva::shell::gtk
