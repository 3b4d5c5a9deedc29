/*
 * Turns the JSON arguments of a call into calls on the service and its stores, and the outcome
 * back into JSON. A table pairs each command key with a handler. Handlers check their arguments
 * before they act and pass the first error on. Those that set, erase or clear report to the
 * service afterwards, which starts the store's auto-save.
 */
#include "shell/store/settings_store_commands.hpp"

#include <array>

namespace dreva::shell {
namespace {

// Success carries no value, so the page receives null.
Result<JsonValue> answer(Result<Done> result) {
  if (!result) return Error{result.error()};
  return JsonValue(nullptr);
}

Error missing(std::string_view name, std::string_view kind) {
  return Error{"settings store: argument " + std::string(name) + " must be " + std::string(kind)};
}

Result<std::string> text_arg(const JsonValue& args, const char* name) {
  if (!args.is_object()) return missing(name, "a text");
  const auto found = args.find(name);
  if (found == args.end() || !found->is_string()) return missing(name, "a text");
  return found->get<std::string>();
}

Result<StoreId> id_arg(const JsonValue& args) {
  if (!args.is_object()) return missing("rid", "a store id");
  const auto found = args.find("rid");
  // The checks run in this order because get needs a number. 4294967295 passes; 4294967296, -1 and
  // 1.0 are refused. An unsigned value too large for int64_t turns negative in the conversion and
  // fails the first comparison, as 18446744073709551615 does by becoming -1.
  if (found == args.end() || !found->is_number_integer() || found->get<std::int64_t>() < 0 ||
      found->get<std::int64_t>() > UINT32_MAX)
    return missing("rid", "a store id");
  return found->get<StoreId>();
}

// The store named by the call, with its id for the auto-save of a change.
struct Target {
  StoreId id;
  // Not owned: it is good while something else, such as the open resource, holds the store, so
  // handlers use it only within the call.
  SettingsStore* store;
};

Result<Target> target(SettingsStoreService& service, const JsonValue& args) {
  Result<StoreId> id = id_arg(args);
  if (!id) return Error{id.error()};
  Result<SettingsStore*> store = service.store(*id);
  if (!store) return Error{store.error()};
  return Target{*id, *store};
}

Result<JsonValue> load(SettingsStoreService& service, const JsonValue& args) {
  Result<std::string> path = text_arg(args, "path");
  if (!path) return Error{path.error()};
  const auto options = args.find("options");
  // Absent options are passed as null, which the service takes as the default auto-save.
  Result<StoreId> id = service.load(*path, options == args.end() ? JsonValue() : *options);
  if (!id) return Error{id.error()};
  return JsonValue(*id);
}

Result<JsonValue> set_aside(SettingsStoreService& service, const JsonValue& args) {
  Result<std::string> path = text_arg(args, "path");
  if (!path) return Error{path.error()};
  Result<std::string> aside = service.set_aside(*path);
  if (!aside) return Error{aside.error()};
  return JsonValue(*aside);
}

Result<JsonValue> get_store(SettingsStoreService& service, const JsonValue& args) {
  Result<std::string> path = text_arg(args, "path");
  if (!path) return Error{path.error()};
  const std::optional<StoreId> id = service.find(*path);
  // A path that the service refuses also answers null, since find does not tell it from a store
  // that is not open.
  return id ? JsonValue(*id) : JsonValue(nullptr);
}

Result<JsonValue> get(SettingsStoreService& service, const JsonValue& args) {
  Result<Target> t = target(service, args);
  if (!t) return Error{t.error()};
  Result<std::string> key = text_arg(args, "key");
  if (!key) return Error{key.error()};
  // A missing key and a stored null both answer null; the has command tells them apart.
  return t->store->get(*key).value_or(nullptr);
}

Result<JsonValue> set(SettingsStoreService& service, const JsonValue& args) {
  Result<Target> t = target(service, args);
  if (!t) return Error{t.error()};
  Result<std::string> key = text_arg(args, "key");
  if (!key) return Error{key.error()};
  const auto value = args.find("value");
  // Only an absent value is refused. An explicit null is stored like any other value.
  if (value == args.end()) return missing("value", "given");
  t->store->set(*key, *value);
  // Comes after the change, as it only schedules a write; the contents are taken when that write
  // runs.
  service.changed(t->id);
  return JsonValue(nullptr);
}

Result<JsonValue> has(SettingsStoreService& service, const JsonValue& args) {
  Result<Target> t = target(service, args);
  if (!t) return Error{t.error()};
  Result<std::string> key = text_arg(args, "key");
  if (!key) return Error{key.error()};
  return JsonValue(t->store->has(*key));
}

Result<JsonValue> erase(SettingsStoreService& service, const JsonValue& args) {
  Result<Target> t = target(service, args);
  if (!t) return Error{t.error()};
  Result<std::string> key = text_arg(args, "key");
  if (!key) return Error{key.error()};
  const bool was_there = t->store->erase(*key);
  // Erasing an absent key changes nothing, so it neither starts an auto-save nor postpones a
  // pending one.
  if (was_there) service.changed(t->id);
  return JsonValue(was_there);
}

// Stores have no defaults, so resetting one empties it, as clearing does.
Result<JsonValue> clear(SettingsStoreService& service, const JsonValue& args) {
  Result<Target> t = target(service, args);
  if (!t) return Error{t.error()};
  t->store->clear();
  // Unlike erase, this starts an auto-save even if the store was empty already.
  service.changed(t->id);
  return JsonValue(nullptr);
}

Result<JsonValue> keys(SettingsStoreService& service, const JsonValue& args) {
  Result<Target> t = target(service, args);
  if (!t) return Error{t.error()};
  return JsonValue(t->store->keys());
}

Result<JsonValue> values(SettingsStoreService& service, const JsonValue& args) {
  Result<Target> t = target(service, args);
  if (!t) return Error{t.error()};
  return JsonValue(t->store->values());
}

Result<JsonValue> entries(SettingsStoreService& service, const JsonValue& args) {
  Result<Target> t = target(service, args);
  if (!t) return Error{t.error()};
  // Starting from an array makes an empty store answer [] and not null. Each element is itself a
  // two-element array, such as ["a", 1].
  JsonValue pairs = JsonValue::array();
  for (auto& [key, value] : t->store->entries()) pairs.push_back({key, std::move(value)});
  return pairs;
}

Result<JsonValue> length(SettingsStoreService& service, const JsonValue& args) {
  Result<Target> t = target(service, args);
  if (!t) return Error{t.error()};
  return JsonValue(t->store->length());
}

Result<JsonValue> reload(SettingsStoreService& service, const JsonValue& args) {
  Result<Target> t = target(service, args);
  if (!t) return Error{t.error()};
  // Changes that were not saved are dropped. The service is not told, because memory now matches
  // the file; an auto-save already pending still runs and writes the contents it finds then.
  return answer(t->store->reload());
}

Result<JsonValue> save(SettingsStoreService& service, const JsonValue& args) {
  Result<StoreId> id = id_arg(args);
  if (!id) return Error{id.error()};
  // Goes through the service instead of the store, because the service also cancels the pending
  // auto-save, which would otherwise write the file a second time.
  return answer(service.save(*id));
}

// store.reset and store.clear share one handler.
constexpr std::array kCommands{
    StoreCommand{"store.load", load},
    StoreCommand{"store.get_store", get_store},
    StoreCommand{"store.get", get},
    StoreCommand{"store.set", set},
    StoreCommand{"store.has", has},
    StoreCommand{"store.delete", erase},
    StoreCommand{"store.clear", clear},
    StoreCommand{"store.reset", clear},
    StoreCommand{"store.keys", keys},
    StoreCommand{"store.values", values},
    StoreCommand{"store.entries", entries},
    StoreCommand{"store.length", length},
    StoreCommand{"store.reload", reload},
    StoreCommand{"store.set_aside", set_aside},
    StoreCommand{kSettingsStoreSave, save},
};

}  // namespace

// The array has static storage, so the span stays valid for the whole run.
std::span<const StoreCommand> settings_store_commands() { return kCommands; }

// Gives callers that handle the id themselves the same range check as the handlers.
Result<StoreId> settings_store_id(const JsonValue& args) { return id_arg(args); }

}  // namespace dreva::shell
