#pragma once
// The page's commands of the credential store, as data.

#include <nlohmann/json.hpp>
#include <span>
#include <string_view>

#include "shell/credential_store.hpp"

namespace dreva::shell {

/// One command: its key and what it does with the call's JSON arguments. Every one blocks.
struct CredentialCommand {
  std::string_view key;
  Result<nlohmann::json> (*run)(CredentialStore& store, const nlohmann::json& args);
};

/// "credential.read" (text or null), "credential.write" {value}, "credential.delete".
std::span<const CredentialCommand> credential_commands();

/// The account under which the AI key is kept.
inline constexpr std::string_view kAiKeyAccount = "ai.apiKey";

}  // namespace dreva::shell
