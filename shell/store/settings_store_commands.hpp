#pragma once
// The page's commands of the settings-store service, as data.

#include <span>
#include <string_view>

#include "shell/result.hpp"
#include "shell/store/settings_store_service.hpp"

namespace dreva::shell {

/// One command: its key and what it does with the call's JSON arguments.
struct StoreCommand {
  std::string_view key;
  Result<JsonValue> (*run)(SettingsStoreService& service, const JsonValue& args);
};

/// Every command of the service, keyed as in the access table ("store.load" ... "store.save").
std::span<const StoreCommand> settings_store_commands();

/// The command that writes a file: the host runs its write on the worker pool.
inline constexpr std::string_view kSettingsStoreSave = "store.save";

/// The store id argument {rid} of a call.
Result<StoreId> settings_store_id(const JsonValue& args);

}  // namespace dreva::shell
