/*
 * Implements the credential commands as a table of functions that call the store and turn its
 * result into JSON, with the store's errors passed on as they are.
 */
#include "shell/credential_commands.hpp"

#include <array>

namespace dreva::shell {
namespace {

using Json = nlohmann::json;

Result<Json> read(CredentialStore& store, const Json&) {
  Result<std::optional<std::string>> secret = store.read();
  if (!secret) return Error{secret.error()};
  // The store call has succeeded by now; a missing entry gives null, while a stored empty text
  // gives an empty JSON string.
  return *secret ? Json(**secret) : Json(nullptr);
}

Result<Json> write(CredentialStore& store, const Json& args) {
  // The value is never echoed, also not when it has the wrong type.
  const auto value = args.is_object() ? args.find("value") : args.end();
  // The order of the tests matters: value may be read only once it is known not to be the end.
  if (!args.is_object() || value == args.end() || !value->is_string())
    return Error{"credential_write: argument value must be a text"};
  Result<Done> written = store.write(value->get_ref<const std::string&>());
  if (!written) return Error{written.error()};
  return Json(nullptr);
}

Result<Json> remove(CredentialStore& store, const Json&) {
  Result<Done> removed = store.remove();
  if (!removed) return Error{removed.error()};
  return Json(nullptr);
}

constexpr std::array kCommands{
    CredentialCommand{"credential.read", read},
    CredentialCommand{"credential.write", write},
    CredentialCommand{"credential.delete", remove},
};

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const CredentialCommand> credential_commands() { return kCommands; }

}  // namespace dreva::shell
