#pragma once
// Test builds only: dialogs that answer from a script instead of showing anything.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/desktop/dialogs.hpp"

namespace dreva::shell::desktop {

/// Answers each dialog with the next scripted answer: for open a path, a list of paths or null;
/// for save a path or null; for a message "Ok", "Yes" or "No". With no answer left a dialog is
/// cancelled (a question answers "No"). Every request is kept for the test to read.
class ScriptedDialogs final : public Dialogs {
 public:
  /// Where the next answer comes from; nothing: the dialog is cancelled.
  using AnswerSource = std::function<std::optional<nlohmann::json>()>;

  /// Told of every request as it is shown (the test build keeps them for the control channel).
  using ShownSink = std::function<void(const nlohmann::json&)>;

  /// Answers from the answers pushed here.
  ScriptedDialogs() = default;
  /// Answers from `source` (the test build's queue of the shared test hooks).
  explicit ScriptedDialogs(AnswerSource source, ShownSink on_shown = {})
      : source_(std::move(source)), on_shown_(std::move(on_shown)) {}

  /// Queues one answer (JSON as above).
  void push_answer(nlohmann::json answer) { answers_.push_back(std::move(answer)); }
  /// The requests shown so far, as {"kind", ...} records.
  const std::vector<nlohmann::json>& shown() const { return shown_; }

  void open(const OpenRequest& request,
            std::function<void(std::vector<std::string>)> done) override;
  void save(const SaveRequest& request,
            std::function<void(std::optional<std::string>)> done) override;
  void message(const MessageRequest& request, std::function<void(MessageAnswer)> done) override;

 private:
  std::optional<nlohmann::json> next();
  void record(nlohmann::json request);

  AnswerSource source_;
  ShownSink on_shown_;
  std::deque<nlohmann::json> answers_;
  std::vector<nlohmann::json> shown_;
};

}  // namespace dreva::shell::desktop
