#pragma once
// Running work later on the main loop, behind an interface so services can be tested with a
// hand-driven clock.

#include <chrono>
#include <functional>
#include <memory>

namespace dreva::shell {

/// A pending piece of work; destroying it cancels the work if it has not run yet.
class ScheduledTask {
 public:
  virtual ~ScheduledTask() = default;
};

/// Runs functions once after a delay, on the thread that owns the main loop.
class Scheduler {
 public:
  virtual ~Scheduler() = default;
  /// Runs `work` once after `delay`, unless the returned task is destroyed first.
  virtual std::unique_ptr<ScheduledTask> after(std::chrono::milliseconds delay,
                                               std::function<void()> work) = 0;
};

}  // namespace dreva::shell
