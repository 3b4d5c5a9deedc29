#pragma once
// The host bridge as the shell sees it: one request of the page and its answer.

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/result.hpp"

namespace dreva::shell {

class Window;

/// Raw bytes of a request body or of an answer.
using ByteVector = std::vector<std::uint8_t>;

/// JSON text written by the command itself, sent as it is (keys in the command's order).
struct JsonText {
  std::string text;
};

/// What a command answers: a JSON value, JSON text, or raw bytes (file contents).
using Answer = std::variant<nlohmann::json, ByteVector, JsonText>;

/// Delivers a command's answer; called exactly once, from any thread (the bridge hands the
/// answer to the main loop itself).
using Responder = std::function<void(Result<Answer>)>;

/// One call of the page, after the bridge checked its token and the page's address.
struct BridgeRequest {
  /// The name the page called ("fs_read_file", "run_command").
  std::string command;
  /// The argument record (for raw-bytes calls: the record sent in the request header).
  nlohmann::json args;
  /// The raw request body of a file write; empty otherwise.
  ByteVector body;
  /// The calling window's label and the calling page's origin.
  std::string window_label;
  std::string origin;
  /// The calling window; valid while the request is being dispatched on the main thread.
  Window* window = nullptr;
};

/// Receives every checked request of the page.
class CommandDispatcher {
 public:
  virtual ~CommandDispatcher() = default;
  /// Answers `request` through `respond`, now or later.
  virtual void dispatch(BridgeRequest request, Responder respond) = 0;
};

}  // namespace dreva::shell
