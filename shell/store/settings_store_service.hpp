#pragma once
// The settings-store service: stores opened by the page, each a file in the data folder.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/resource_table.hpp"
#include "shell/result.hpp"
#include "shell/scheduler.hpp"
#include "shell/store/settings_store.hpp"

namespace dreva::shell {

/// The id under which the page refers to an opened store: its id in the bridge's resource table.
using StoreId = ResourceId;

/// How the service is set up.
struct SettingsStoreServiceOptions {
  /// The program's data folder; every store file lies inside it.
  std::string data_folder;
  /// Runs the auto-saves; must outlive the service.
  Scheduler* scheduler = nullptr;
  /// Delay of the auto-save of a store opened without options.
  std::chrono::milliseconds auto_save_delay{100};
  /// Handed to every store's atomic write (tests simulate a crash there).
  BeforeRename before_rename{};
  /// Runs an auto-save's file write off the main thread; unset: in place.
  std::function<void(std::function<void()>)> in_background{};
};

/// The stores the page has opened, their ids and their pending auto-saves.
class SettingsStoreService {
 public:
  /// Opened stores are kept in `resources` (the bridge's table, which outlives the service).
  SettingsStoreService(SettingsStoreServiceOptions options, ResourceTable& resources);
  /// Saves what is still pending, so a change made just before the end is not lost.
  ~SettingsStoreService();
  SettingsStoreService(const SettingsStoreService&) = delete;
  SettingsStoreService& operator=(const SettingsStoreService&) = delete;

  /// The file of `relative_path` inside the data folder; absolute paths and ".." are refused.
  Result<std::string> resolve(std::string_view relative_path) const;
  /// Opens the store of `relative_path`, or answers the id it already has. `options` is null
  /// or an object whose `autoSave` (false, true or a delay in milliseconds) replaces the
  /// default auto-save after 100 ms.
  Result<StoreId> load(std::string_view relative_path, const JsonValue& options);
  /// Moves a settings file that cannot be read as settings out of the way, to a new name
  /// beside it ("<name>.bad-<time>", never over an existing file), and answers that name; a
  /// file that reads well, a missing one or an open store is left alone (an error).
  Result<std::string> set_aside(std::string_view relative_path);
  /// The id of the already opened store of `relative_path`.
  std::optional<StoreId> find(std::string_view relative_path) const;
  /// The opened store `id`.
  Result<SettingsStore*> store(StoreId id) const;
  /// Called after a change of store `id`: (re)starts its auto-save, if it has one.
  void changed(StoreId id);
  /// Saves store `id` now; a pending auto-save is no longer needed.
  Result<Done> save(StoreId id);
  /// Store `id` for a save that the caller runs elsewhere (on a worker); its pending
  /// auto-save is no longer needed. The store stays valid as long as it is held.
  Result<std::shared_ptr<SettingsStore>> store_to_save(StoreId id);
  /// Runs every pending auto-save now (at the end of the program), also those of stores the
  /// page has closed since.
  void flush();

 private:
  /// An opened store as the resource table holds it.
  struct Opened final : Resource {
    Opened(std::shared_ptr<SettingsStore> store, std::optional<std::chrono::milliseconds> auto_save)
        : store(std::move(store)), auto_save(auto_save) {}
    std::shared_ptr<SettingsStore> store;
    std::optional<std::chrono::milliseconds> auto_save;
  };
  /// One settings file. It has one store object at a time, which a new resource takes over
  /// while a save still holds it: so its writes stay serialised, and a page that opens the
  /// file again sees what is still to be written rather than the older file.
  struct File {
    std::weak_ptr<SettingsStore> store;
    /// Its resource while the page holds it; the page may close it at any time.
    StoreId id = 0;
    /// Held for the pending auto-save, which outlives a closed resource.
    std::shared_ptr<SettingsStore> unsaved;
    std::unique_ptr<ScheduledTask> pending;
  };
  std::optional<StoreId> open_id(const std::string& path) const;
  void auto_save(const std::string& path);

  SettingsStoreServiceOptions options_;
  ResourceTable& resources_;
  std::map<std::string, File> files_;
};

}  // namespace dreva::shell
