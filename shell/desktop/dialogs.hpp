#pragma once
// Native dialogs as the page asks for them: the requests, the answers, and the interface the
// platform (or the test build's scripted answers) implements.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/result.hpp"

namespace dreva::shell::desktop {

/// A file-type filter: its name and the extensions it shows (without the dot).
struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct OpenRequest {
  bool multiple = false;
  bool directory = false;
  std::optional<std::string> default_path;
  std::vector<DialogFilter> filters;
  std::optional<std::string> title;
};

struct SaveRequest {
  std::optional<std::string> default_path;
  std::vector<DialogFilter> filters;
  std::optional<std::string> title;
};

enum class MessageKind { Info, Warning, Error };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

struct MessageRequest {
  std::string message;
  std::optional<std::string> title;
  MessageKind kind = MessageKind::Info;
  MessageButtons buttons = MessageButtons::Ok;
};

/// Shows dialogs modal to the window without blocking the main loop; each answer arrives
/// later, on the main loop, exactly once.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  /// The chosen paths; none when cancelled.
  virtual void open(const OpenRequest& request,
                    std::function<void(std::vector<std::string>)> done) = 0;
  /// The chosen path; nothing when cancelled.
  virtual void save(const SaveRequest& request,
                    std::function<void(std::optional<std::string>)> done) = 0;
  /// Ok for an Ok box however it was closed; Yes or No for the question (No when it was closed
  /// with Escape or the close button).
  virtual void message(const MessageRequest& request, std::function<void(MessageAnswer)> done) = 0;
};

/// `options` of dialog_open.
Result<OpenRequest> parse_open_request(const nlohmann::json& args);
/// `options` of dialog_save.
Result<SaveRequest> parse_save_request(const nlohmann::json& args);
/// The arguments of dialog_message.
Result<MessageRequest> parse_message_request(const nlohmann::json& args);

/// null when cancelled; one path, or the list when `multiple` was asked.
nlohmann::json open_answer(const OpenRequest& request, const std::vector<std::string>& paths);
/// "Ok", "Yes" or "No", whatever the labels shown.
std::string_view message_answer_text(MessageAnswer answer);

}  // namespace dreva::shell::desktop
