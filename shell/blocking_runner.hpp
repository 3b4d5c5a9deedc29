#pragma once
// Running blocking work off the main thread and answering on it.

#include <functional>

#include "shell/command_answer.hpp"
#include "shell/result.hpp"

namespace dreva::shell {

/// Runs blocking work on a bounded pool of worker threads and hands its result to `answer`
/// on the main thread.
class BlockingRunner {
 public:
  virtual ~BlockingRunner() = default;
  virtual void run(std::function<Result<CommandAnswer>()> work,
                   std::function<void(Result<CommandAnswer>)> answer) = 0;
};

}  // namespace dreva::shell
