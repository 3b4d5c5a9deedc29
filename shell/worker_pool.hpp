#pragma once
// The bounded pool that runs blocking work (child processes, large file I/O) off the main
// thread.

#include <cstddef>
#include <functional>
#include <memory>

namespace dreva::shell {

/// A fixed number of threads taking tasks in order; tasks beyond that wait in the queue.
class WorkerPool {
 public:
  explicit WorkerPool(std::size_t threads);
  /// Drops the queued tasks. Running tasks are not waited for: a child process may run for
  /// its whole time-out, and closing the window must still end the program.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  /// Queues `task`; it runs on a pool thread and must not touch GTK (answer through a
  /// Responder or post_to_main).
  void submit(std::function<void()> task);

  /// The queue the threads share; they keep it alive after the pool is gone.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace dreva::shell
