#pragma once
// The services' BlockingRunner over the bridge's one blocking pool.

#include "shell/blocking_runner.hpp"
#include "shell/worker_pool.hpp"

namespace dreva::shell {

/// Runs work on `pool` and hands the result to the answer on the main loop.
class PoolBlockingRunner final : public BlockingRunner {
 public:
  /// `pool` outlives this runner.
  explicit PoolBlockingRunner(WorkerPool& pool) : pool_(pool) {}
  void run(std::function<Result<CommandAnswer>()> work,
           std::function<void(Result<CommandAnswer>)> answer) override;

 private:
  WorkerPool& pool_;
};

}  // namespace dreva::shell
