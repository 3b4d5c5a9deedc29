/*
 * Detached threads loop in work(), sleeping until a task is queued or stopping is set, and touch
 * both only under the shared mutex.
 */
#include "shell/worker_pool.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace dreva::shell {

struct WorkerPool::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> queue;
  bool stopping = false;
};

namespace {

void work(const std::shared_ptr<WorkerPool::State>& state) {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(state->mutex);
      state->wake.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
      // Tested before the queue is read, because after stopping the queue is empty and front()
      // would be undefined.
      if (state->stopping) return;
      task = std::move(state->queue.front());
      state->queue.pop_front();
    }
    // Runs with the lock released, so a long task holds up neither submit() nor the other threads.
    task();
  }
}

}  // namespace

WorkerPool::WorkerPool(std::size_t threads) : state_(std::make_shared<State>()) {
  for (std::size_t i = 0; i < threads; ++i) std::thread([state = state_] { work(state); }).detach();
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    state_->queue.clear();
  }
  state_->wake.notify_all();
}

void WorkerPool::submit(std::function<void()> task) {
  {
    std::lock_guard lock(state_->mutex);
    state_->queue.push_back(std::move(task));
  }
  state_->wake.notify_one();
}

}  // namespace dreva::shell
