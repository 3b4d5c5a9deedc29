#pragma once
// Keys typed while the window still loads its page: they reach the web view before any script
// of the page listens and would be lost. The window holds them and hands them on, in their
// order, once the page says it listens.

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

#include "shell/scheduler.hpp"

namespace dreva::shell {

/// How long and how much a window holds for its page.
struct KeyHoldLimits {
  /// A page that has not said it listens by then (its load failed) gets the keys all the same,
  /// and later keys go to it as they come.
  std::chrono::milliseconds patience{30000};
  /// Key events held at most. Later ones are dropped, so what arrives is the start of what was
  /// typed, never a text with holes.
  std::size_t capacity = 2048;
};

/// The key events (`Key`) held for a page that does not listen yet. Main thread only.
template <typename Key>
class KeyHold {
 public:
  using Deliver = std::function<void(Key&)>;

  /// Holds from now on; DELIVER hands one key on as if it had just been typed.
  KeyHold(Scheduler& scheduler, KeyHoldLimits limits, Deliver deliver)
      : capacity_(limits.capacity), deliver_(std::move(deliver)) {
    // release() destroys the task that runs it, which a Scheduler allows.
    patience_ = scheduler.after(limits.patience, [this] { release(); });
  }
  KeyHold(const KeyHold&) = delete;
  KeyHold& operator=(const KeyHold&) = delete;

  /// Whether keys are held rather than handed on.
  bool holding() const { return holding_; }

  /// Keeps KEY for the page; false when the hold is full and KEY is dropped.
  bool hold(Key key) {
    if (held_.size() >= capacity_) return false;
    held_.push_back(std::move(key));
    return true;
  }

  /// The page listens: the held keys go on in their order, later ones are not held. Once only;
  /// later calls do nothing.
  void release() {
    if (!holding_) return;
    holding_ = false;
    patience_.reset();
    // Taken out first: a delivered key comes back through the window, which now lets it pass.
    std::deque<Key> keys = std::move(held_);
    held_.clear();
    for (Key& key : keys) deliver_(key);
  }

  /// The keys held so far, oldest first.
  const std::deque<Key>& held() const { return held_; }

 private:
  std::size_t capacity_;
  Deliver deliver_;
  std::deque<Key> held_;
  bool holding_ = true;
  std::unique_ptr<ScheduledTask> patience_;
};

}  // namespace dreva::shell
