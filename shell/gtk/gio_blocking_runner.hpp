#pragma once
// The BlockingRunner of GIO: GLib's bounded task thread pool, answers on the caller's context.

#include "shell/blocking_runner.hpp"

namespace dreva::shell::gtk {

/// Runs work in GTask threads; answers on the thread-default main context of the caller.
class GioBlockingRunner final : public BlockingRunner {
 public:
  void run(std::function<Result<CommandAnswer>()> work,
           std::function<void(Result<CommandAnswer>)> answer) override;
};

}  // namespace dreva::shell::gtk
