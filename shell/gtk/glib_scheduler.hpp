#pragma once
// The Scheduler of the GLib main loop.

#include "shell/scheduler.hpp"

namespace dreva::shell::gtk {

/// Schedules on the thread-default main context of the thread that calls `after` (the main
/// loop's context on the main thread).
class GlibScheduler final : public Scheduler {
 public:
  std::unique_ptr<ScheduledTask> after(std::chrono::milliseconds delay,
                                       std::function<void()> work) override;
};

}  // namespace dreva::shell::gtk
