/*
 * Stores each task given to after() in a shared slot with its delay and runs the work only inside
 * run_due(). No time passes: the delay is kept for a test to read, and run_due() runs every live
 * task whatever its delay.
 */
#pragma once
// A clock driven by the test: it keeps every scheduled task until the test runs it.

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "shell/scheduler.hpp"

namespace dreva::testing_support {

class ManualScheduler final : public shell::Scheduler {
 public:
  struct Slot {
    std::chrono::milliseconds delay;
    std::function<void()> work;
    bool cancelled = false;
  };
  class Task final : public shell::ScheduledTask {
   public:
    explicit Task(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}
    // Dropping the handle cancels the task; its slot stays in slots_, but live() skips it.
    ~Task() override { slot_->cancelled = true; }

   private:
    std::shared_ptr<Slot> slot_;
  };

  std::unique_ptr<shell::ScheduledTask> after(std::chrono::milliseconds delay,
                                              std::function<void()> work) override {
    slots_.push_back(std::make_shared<Slot>(Slot{delay, std::move(work)}));
    return std::make_unique<Task>(slots_.back());
  }
  std::vector<std::shared_ptr<Slot>> live() const {
    std::vector<std::shared_ptr<Slot>> live;
    for (const auto& slot : slots_)
      if (!slot->cancelled && slot->work) live.push_back(slot);
    return live;
  }
  void run_due() {
    // live() returns a copy, so work may schedule again while the loop runs; such a task waits for
    // the next run_due().
    for (const auto& slot : live()) {
      auto work = std::move(slot->work);
      work();
    }
  }

 private:
  std::vector<std::shared_ptr<Slot>> slots_;
};

}  // namespace dreva::testing_support
