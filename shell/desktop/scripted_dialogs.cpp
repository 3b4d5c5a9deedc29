/*
 * Stands in for real dialogs by recording each request as JSON, taking the next scripted answer
 * and calling the callback before the call returns. Answers come from the source function when one
 * was given, otherwise from the queue in the order they were pushed. An answer of an unfitting
 * type counts as a cancel, or as No for a question.
 */
#include "shell/desktop/scripted_dialogs.hpp"

namespace dreva::shell::desktop {

// A set source takes over completely: pushed answers are then not used, even when it returns
// nothing.
std::optional<nlohmann::json> ScriptedDialogs::next() {
  if (source_) return source_();
  if (answers_.empty()) return std::nullopt;
  nlohmann::json answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

void ScriptedDialogs::record(nlohmann::json request) {
  // The sink must see the request before the next line moves it into the list.
  if (on_shown_) on_shown_(request);
  shown_.push_back(std::move(request));
}

void ScriptedDialogs::open(const OpenRequest& request,
                           std::function<void(std::vector<std::string>)> done) {
  record(
      {{"kind", "open"},
       {"multiple", request.multiple},
       {"directory", request.directory},
       {"defaultPath", request.default_path ? nlohmann::json(*request.default_path) : nullptr}});
  std::vector<std::string> paths;
  if (std::optional<nlohmann::json> answer = next()) {
    if (answer->is_string()) paths.push_back(answer->get<std::string>());
    // Entries that are not text are dropped; a list without any text leaves no paths, which means
    // cancelled.
    if (answer->is_array())
      for (const auto& path : *answer)
        if (path.is_string()) paths.push_back(path.get<std::string>());
  }
  done(std::move(paths));
}

void ScriptedDialogs::save(const SaveRequest& request,
                           std::function<void(std::optional<std::string>)> done) {
  record(
      {{"kind", "save"},
       {"defaultPath", request.default_path ? nlohmann::json(*request.default_path) : nullptr}});
  std::optional<nlohmann::json> answer = next();
  done(answer && answer->is_string() ? std::optional(answer->get<std::string>()) : std::nullopt);
}

void ScriptedDialogs::message(const MessageRequest& request,
                              std::function<void(MessageAnswer)> done) {
  const bool question = request.buttons == MessageButtons::YesNo;
  record({{"kind", "message"},
          {"message", request.message},
          {"title", request.title ? nlohmann::json(*request.title) : nullptr},
          {"buttons", question ? "YesNo" : "Ok"}});
  // Taken even for an Ok box, whose result is fixed, so each message uses up one scripted answer.
  std::optional<nlohmann::json> answer = next();
  if (!question) return done(MessageAnswer::Ok);
  done(answer && *answer == "Yes" ? MessageAnswer::Yes : MessageAnswer::No);
}

}  // namespace dreva::shell::desktop
