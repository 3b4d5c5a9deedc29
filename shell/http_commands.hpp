#pragma once
// The page's commands of the HTTP client, as data.

#include <functional>
#include <span>
#include <string_view>

#include "shell/command_answer.hpp"
#include "shell/http_client.hpp"

namespace dreva::shell {

/// Where an asynchronous command delivers its answer (on the main thread).
using AnswerCallback = std::function<void(Result<CommandAnswer>)>;

/// One command: its key and how it runs; `policy` is the URL scope of the call's grant.
struct HttpCommand {
  std::string_view key;
  void (*run)(HttpClient& client, const nlohmann::json& args, const UrlPolicy& policy,
              AnswerCallback answer);
};

/// "http.fetch" {method, url, headers: [[name, value]], body: [bytes] or null} -> request id;
/// "http.fetch_send" {rid} -> {status, statusText, url, headers, rid: body id} (both ids of
/// the bridge's resource table, so "resources.close" cancels either);
/// "http.fetch_read_body" {rid} -> raw bytes, empty at the end;
/// "http.fetch_cancel" {rid} and "http.fetch_cancel_body" {rid} -> null.
std::span<const HttpCommand> http_commands();

}  // namespace dreva::shell
