#include "shell/store/settings_store_service.hpp"

#include <cstdio>
#include <vector>

namespace dreva::shell {
namespace {

Error path_error(std::string_view path, std::string_view why) {
  return Error{"settings store path \"" + std::string(path) + "\" " + std::string(why)};
}

Result<std::optional<std::chrono::milliseconds>> auto_save_from(
    const JsonValue& options, std::chrono::milliseconds fallback) {
  if (options.is_null()) return std::optional(fallback);
  if (!options.is_object()) return Error{"settings store options must be an object"};
  const auto found = options.find("autoSave");
  if (found == options.end()) return std::optional(fallback);
  if (found->is_boolean())
    return *found ? std::optional(fallback) : std::optional<std::chrono::milliseconds>();
  if (found->is_number_integer() && found->get<std::int64_t>() >= 0)
    return std::optional(std::chrono::milliseconds(found->get<std::int64_t>()));
  return Error{"settings store option autoSave must be a boolean or a number of milliseconds"};
}

}  // namespace

SettingsStoreService::SettingsStoreService(SettingsStoreServiceOptions options)
    : options_(std::move(options)) {}

SettingsStoreService::~SettingsStoreService() { flush(); }

Result<std::string> SettingsStoreService::resolve(std::string_view relative_path) const {
  if (relative_path.empty()) return path_error(relative_path, "is empty");
  if (relative_path.find('\0') != std::string_view::npos)
    return path_error("", "holds a NUL character");
  if (relative_path.front() == '/')
    return path_error(relative_path, "must be relative to the program's data folder");
  // Segments are normalised so that "a.json" and "./a.json" name the same store.
  std::vector<std::string_view> segments;
  std::string_view rest = relative_path;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (segment.empty() || segment == ".") continue;
    if (segment == "..")
      return path_error(relative_path, "must not leave the program's data folder");
    segments.push_back(segment);
  }
  if (segments.empty()) return path_error(relative_path, "names no file");
  std::string path = options_.data_folder;
  for (std::string_view segment : segments) path.append("/").append(segment);
  return path;
}

Result<StoreId> SettingsStoreService::load(std::string_view relative_path,
                                           const JsonValue& options) {
  Result<std::string> path = resolve(relative_path);
  if (!path) return Error{path.error()};
  for (const auto& [id, opened] : opened_)
    if (opened.store->path() == *path) return id;
  Result<std::optional<std::chrono::milliseconds>> delay =
      auto_save_from(options, options_.auto_save_delay);
  if (!delay) return Error{delay.error()};
  Result<std::unique_ptr<SettingsStore>> store =
      SettingsStore::open(std::move(*path), options_.before_rename);
  if (!store) return Error{store.error()};
  const StoreId id = next_id_++;
  opened_.emplace(id, Opened{std::move(*store), *delay, nullptr});
  return id;
}

std::optional<StoreId> SettingsStoreService::find(std::string_view relative_path) const {
  Result<std::string> path = resolve(relative_path);
  if (!path) return std::nullopt;
  for (const auto& [id, opened] : opened_)
    if (opened.store->path() == *path) return id;
  return std::nullopt;
}

Result<SettingsStore*> SettingsStoreService::store(StoreId id) const {
  const auto found = opened_.find(id);
  if (found == opened_.end())
    return Error{"settings store " + std::to_string(id) + " is not loaded"};
  return found->second.store.get();
}

void SettingsStoreService::changed(StoreId id) {
  const auto found = opened_.find(id);
  if (found == opened_.end() || !found->second.auto_save || !options_.scheduler) return;
  // Restarting the delay turns a burst of changes into one write.
  found->second.pending.reset();
  found->second.pending =
      options_.scheduler->after(*found->second.auto_save, [this, id] { auto_save(id); });
}

Result<Done> SettingsStoreService::save(StoreId id) {
  Result<std::shared_ptr<SettingsStore>> store = store_to_save(id);
  if (!store) return Error{store.error()};
  return (*store)->save();
}

Result<std::shared_ptr<SettingsStore>> SettingsStoreService::store_to_save(StoreId id) {
  const auto found = opened_.find(id);
  if (found == opened_.end())
    return Error{"settings store " + std::to_string(id) + " is not loaded"};
  found->second.pending.reset();
  return found->second.store;
}

namespace {

// Nobody waits for an auto-save; its failure is reported here (the text holds the path and the
// system's error, never a value).
void save_unattended(SettingsStore& store) {
  if (Result<Done> saved = store.save(); !saved)
    std::fprintf(stderr, "settings store: auto-save failed: %s\n", saved.error().c_str());
}

}  // namespace

void SettingsStoreService::auto_save(StoreId id) {
  Result<std::shared_ptr<SettingsStore>> store = store_to_save(id);
  if (!store) return;
  if (options_.in_background)
    options_.in_background([store = std::move(*store)] { save_unattended(*store); });
  else
    save_unattended(**store);
}

void SettingsStoreService::flush() {
  // In place, whatever `in_background` says: the program is about to end.
  for (auto& [id, opened] : opened_)
    if (opened.pending) {
      opened.pending.reset();
      save_unattended(*opened.store);
    }
}

}  // namespace dreva::shell
