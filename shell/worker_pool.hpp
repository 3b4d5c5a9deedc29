#pragma once
// The bounded pool that runs blocking work (file I/O, settings saves, key-ring calls) off the
// main thread. Child processes wait on threads of their own, never here.

#include <cstddef>
#include <functional>
#include <memory>

namespace dreva::shell {

/// A fixed number of threads taking tasks in order; tasks beyond that wait in the queue.
class WorkerPool {
 public:
  explicit WorkerPool(std::size_t threads);
  /// Drops the queued tasks. Running tasks are not waited for: closing the window must end
  /// the program even while a slow disk holds a task.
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
