#pragma once
// Test builds only: what a test puts in place of the user (answers of native dialogs) and the
// actions that services offer to the test control channel (a file drop, a menu item). A
// release build never enables them, so its services always show real dialogs.

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/result.hpp"

namespace dreva::shell {

/// Run on the app page before its own scripts when the hooks are on: the slot in which the page
/// hands its parts (bus, editor, transport) to the end-to-end checks (ui/app/test-page.ts), and
/// `busy.longest`, the longest the page's thread kept a 50 ms timer waiting past its time (ms).
inline constexpr std::string_view kTestPageScript =
    "window.__DREVA_TEST_PAGE__ = { busy: { longest: 0 } };\n"
    "{ const busy = window.__DREVA_TEST_PAGE__.busy; let last = performance.now();\n"
    "  setInterval(() => { const now = performance.now();\n"
    "    busy.longest = Math.max(busy.longest, now - last - 50); last = now; }, 50); }\n";

/// A named action of the control channel: takes the command's argument text, answers a detail.
using TestAction = std::function<Result<std::string>(std::string_view argument)>;

/// The test build's scripted answers and actions.
class TestHooks {
 public:
  bool enabled() const { return enabled_; }
  void enable() { enabled_ = true; }

  /// Queues the answer the next native dialog gives instead of showing itself.
  void push_dialog_answer(nlohmann::json answer) { dialog_answers_.push_back(std::move(answer)); }
  /// The next scripted dialog answer; nothing when none is queued or the hooks are off.
  std::optional<nlohmann::json> take_dialog_answer() {
    if (!enabled_ || dialog_answers_.empty()) return std::nullopt;
    nlohmann::json answer = std::move(dialog_answers_.front());
    dialog_answers_.pop_front();
    return answer;
  }

  /// Keeps a native dialog's request as it was shown.
  void record_dialog(nlohmann::json request) { shown_dialogs_.push_back(std::move(request)); }
  /// Every dialog request shown so far, oldest first.
  const std::vector<nlohmann::json>& shown_dialogs() const { return shown_dialogs_; }

  /// Registers (or replaces) the action `name`, such as "drop" or "menu".
  void add_action(std::string name, TestAction action) {
    actions_.insert_or_assign(std::move(name), std::move(action));
  }
  /// Runs the action `name`; fails for an unknown one or when the hooks are off.
  Result<std::string> run_action(std::string_view name, std::string_view argument) const {
    const auto found = actions_.find(name);
    if (!enabled_ || found == actions_.end())
      return Error{"no test action " + std::string(name)};
    return found->second(argument);
  }

 private:
  bool enabled_ = false;
  std::deque<nlohmann::json> dialog_answers_;
  std::vector<nlohmann::json> shown_dialogs_;
  std::map<std::string, TestAction, std::less<>> actions_;
};

}  // namespace dreva::shell
