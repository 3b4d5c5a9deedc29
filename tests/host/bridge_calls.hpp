#pragma once
// Calling the bridge's router as the page does, with the worker rows held until the test runs
// them.

#include <deque>
#include <string>
#include <utility>

#include "shell/blocking_runner.hpp"
#include "shell/bridge/command_router.hpp"
#include "shell/schemes.hpp"

namespace dreva::bridge_test {

/// Holds blocking work until `drain`, as the pool and then the main loop would run it.
class HeldWork final : public shell::BlockingRunner {
 public:
  void run(std::function<shell::Result<shell::CommandAnswer>()> work,
           std::function<void(shell::Result<shell::CommandAnswer>)> answer) override {
    queued_.emplace_back(std::move(work), std::move(answer));
  }
  std::size_t waiting() const { return queued_.size(); }
  void drain() {
    while (!queued_.empty()) {
      auto [work, answer] = std::move(queued_.front());
      queued_.pop_front();
      answer(work());
    }
  }

 private:
  std::deque<std::pair<std::function<shell::Result<shell::CommandAnswer>()>,
                       std::function<void(shell::Result<shell::CommandAnswer>)>>>
      queued_;
};

/// One call's answer; `called` stays false while it waits.
struct Answered {
  bool called = false;
  shell::Result<shell::Answer> value = shell::Error{"unanswered"};
};

/// The page's call `name` from the window "main" of the app's origin, unless told otherwise.
/// The answer is written where `into` points, now or later; `into` outlives the call.
inline void call_into(shell::bridge::CommandRouter& router, Answered& into, std::string name,
                      nlohmann::json args = nlohmann::json::object(), shell::ByteVector body = {},
                      std::string window = "main",
                      std::string origin = std::string(shell::kAppOrigin)) {
  router.dispatch(shell::BridgeRequest{std::move(name), std::move(args), std::move(body),
                                       std::move(window), std::move(origin), nullptr},
                  [&into](shell::Result<shell::Answer> answer) {
                    into.called = true;
                    into.value = std::move(answer);
                  });
}

/// A call that answers before it returns.
inline Answered call(shell::bridge::CommandRouter& router, std::string name,
                     nlohmann::json args = nlohmann::json::object()) {
  Answered answered;
  call_into(router, answered, std::move(name), std::move(args));
  return answered;
}

}  // namespace dreva::bridge_test
