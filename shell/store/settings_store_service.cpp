/*
 * Maps relative paths to settings files and sees to it that each file has one live store object.
 * files_ is keyed by the normalised path, while the resource table holds the open stores by id. A
 * change parks the store in unsaved and starts a timer; the timer or flush then writes it, and an
 * explicit save takes its place. files_ has no lock, so calls to the service and its timers must
 * not overlap; only the stores themselves may be used from several threads.
 */
#include "shell/store/settings_store_service.hpp"

#include <fcntl.h>
#include <glib.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace dreva::shell {
namespace {

Error path_error(std::string_view path, std::string_view why) {
  return Error{"settings store path \"" + std::string(path) + "\" " + std::string(why)};
}

// The result has two layers: an error means bad options, an empty optional means no auto-save.
// With a fallback of 100 ms, null, {} and true give 100 ms, false gives none, 250 gives 250 ms and
// 0 a delay of zero; -1 and 1.5 are errors.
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

SettingsStoreService::SettingsStoreService(SettingsStoreServiceOptions options,
                                           ResourceTable& resources)
    : options_(std::move(options)), resources_(resources) {}

SettingsStoreService::~SettingsStoreService() { flush(); }

Result<std::string> SettingsStoreService::resolve(std::string_view relative_path) const {
  if (relative_path.empty()) return path_error(relative_path, "is empty");
  // The system calls take C strings and would stop at the NUL, so they would act on another name
  // than the one checked here.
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
    // Without the test for npos, slash + 1 would wrap to 0 and the last segment would be read
    // forever.
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    // Doubled and trailing slashes give empty segments, so "a//./b.json" becomes "a" and "b.json",
    // and "a.json/" names the same store as "a.json".
    if (segment.empty() || segment == ".") continue;
    // Refused wherever it stands, even in "a/../b.json", which would stay inside the folder.
    if (segment == "..")
      return path_error(relative_path, "must not leave the program's data folder");
    segments.push_back(segment);
  }
  // Reached by paths such as "." or "./", which would otherwise resolve to the data folder itself.
  if (segments.empty()) return path_error(relative_path, "names no file");
  std::string path = options_.data_folder;
  for (std::string_view segment : segments) path.append("/").append(segment);
  return path;
}

std::optional<StoreId> SettingsStoreService::open_id(const std::string& path) const {
  const auto found = files_.find(path);
  // Ids are never reused, so a closed resource's id never finds another store.
  if (found == files_.end() || !resources_.get<Opened>(found->second.id)) return std::nullopt;
  return found->second.id;
}

Result<StoreId> SettingsStoreService::load(std::string_view relative_path,
                                           const JsonValue& options) {
  Result<std::string> path = resolve(relative_path);
  if (!path) return Error{path.error()};
  // A store that is already open keeps its auto-save delay; the options of this call are not even
  // checked.
  if (const std::optional<StoreId> id = open_id(*path)) return *id;
  Result<std::optional<std::chrono::milliseconds>> delay =
      auto_save_from(options, options_.auto_save_delay);
  if (!delay) return Error{delay.error()};
  File& file = files_[*path];
  // Succeeds when the page has closed the store but a pending auto-save or a running save still
  // holds it. With no holder left, the file is read afresh.
  std::shared_ptr<SettingsStore> store = file.store.lock();
  if (!store) {
    Result<std::unique_ptr<SettingsStore>> opened =
        SettingsStore::open(std::move(*path), options_.before_rename);
    if (!opened) return Error{opened.error()};
    store = std::move(*opened);
    file.store = store;
  }
  // A reused store gets a new id as well, and its auto-save follows the options of this load.
  file.id = resources_.add(std::make_shared<Opened>(std::move(store), *delay));
  return file.id;
}

Result<std::string> SettingsStoreService::set_aside(std::string_view relative_path) {
  Result<std::string> path = resolve(relative_path);
  if (!path) return Error{path.error()};
  if (open_id(*path)) return Error{"settings file " + *path + " is open; it was left unchanged"};
  struct stat info{};
  // A missing file has to be caught here, because readable accepts it as an empty store and the
  // answer would be that it reads well.
  if (::lstat(path->c_str(), &info) != 0)
    return Error{"settings file " + *path + ": " + std::strerror(errno)};
  // Only what a load refuses moves; a file that reads well stays where it is.
  if (SettingsStore::readable(*path)) return Error{"settings file " + *path + " reads well; it was left unchanged"};
  const std::string stamp = [] {
    std::unique_ptr<GDateTime, decltype(&g_date_time_unref)> now(g_date_time_new_now_local(),
                                                                &g_date_time_unref);
    std::unique_ptr<gchar, decltype(&g_free)> text(g_date_time_format(now.get(), "%Y%m%d-%H%M%S"),
                                                   &g_free);
    return std::string(text ? text.get() : "0");
  }();
  // The stamp counts whole seconds, so two copies can want the same name. With T as the stamp,
  // s.json goes to s.json.bad-T, then s.json.bad-T-1, up to s.json.bad-T-99.
  for (int n = 0; n < 100; ++n) {
    const std::string aside =
        *path + ".bad-" + stamp + (n == 0 ? std::string() : "-" + std::to_string(n));
    // RENAME_NOREPLACE: an earlier copy set aside is never overwritten.
    if (::renameat2(AT_FDCWD, path->c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
      return aside;
    // Only a taken name is worth another number; other errors end the attempt at once.
    if (errno != EEXIST)
      return Error{"could not set aside settings file " + *path + ": " + std::strerror(errno)};
  }
  return Error{"could not set aside settings file " + *path + ": too many copies"};
}

std::optional<StoreId> SettingsStoreService::find(std::string_view relative_path) const {
  Result<std::string> path = resolve(relative_path);
  if (!path) return std::nullopt;
  return open_id(*path);
}

Result<SettingsStore*> SettingsStoreService::store(StoreId id) const {
  Result<std::shared_ptr<Opened>> opened = resources_.get<Opened>(id);
  if (!opened) return Error{opened.error()};
  // The shared pointer ends with this method, so the caller's pointer is good only while the
  // resource or another owner holds the store.
  return (*opened)->store.get();
}

void SettingsStoreService::changed(StoreId id) {
  Result<std::shared_ptr<Opened>> opened = resources_.get<Opened>(id);
  // Without a delay or a scheduler, the change stays in memory until an explicit save.
  if (!opened || !(*opened)->auto_save || !options_.scheduler) return;
  const std::string& path = (*opened)->store->path();
  File& file = files_[path];
  // Restarting the delay turns a burst of changes into one write.
  file.pending.reset();
  // Keeps the store alive if the page closes it before the delay is over, and marks it for flush.
  file.unsaved = (*opened)->store;
  // With a delay of 100 ms, changes at 0, 40 and 80 ms lead to one write at 180 ms. The task holds
  // its own copy of the path, since it runs after this call has returned.
  file.pending = options_.scheduler->after(*(*opened)->auto_save,
                                           [this, path = path] { auto_save(path); });
}

Result<Done> SettingsStoreService::save(StoreId id) {
  Result<std::shared_ptr<SettingsStore>> store = store_to_save(id);
  if (!store) return Error{store.error()};
  return (*store)->save();
}

Result<std::shared_ptr<SettingsStore>> SettingsStoreService::store_to_save(StoreId id) {
  Result<std::shared_ptr<Opened>> opened = resources_.get<Opened>(id);
  if (!opened) return Error{opened.error()};
  File& file = files_[(*opened)->store->path()];
  // From here on the caller carries the change: neither the timer nor flush writes it unless
  // changed is called again.
  file.pending.reset();
  file.unsaved.reset();
  return (*opened)->store;
}

namespace {

// Nobody waits for an auto-save; its failure is reported here (the text holds the path and the
// system's error, never a value).
void save_unattended(SettingsStore& store) {
  if (Result<Done> saved = store.save(); !saved)
    std::fprintf(stderr, "settings store: auto-save failed: %s\n", saved.error().c_str());
}

}  // namespace

void SettingsStoreService::auto_save(const std::string& path) {
  const auto found = files_.find(path);
  if (found == files_.end() || !found->second.unsaved) return;
  // Moved out so that flush does not write it again. The local pointer, or the background job it
  // moves into, keeps the store alive until the write ends, and load can still find it through the
  // weak pointer.
  std::shared_ptr<SettingsStore> store = std::move(found->second.unsaved);
  // This may destroy the running task together with the path it passed in, so path is not used
  // after this line.
  found->second.pending.reset();
  if (options_.in_background)
    options_.in_background([store = std::move(store)] { save_unattended(*store); });
  else
    save_unattended(*store);
}

void SettingsStoreService::flush() {
  // In place, whatever `in_background` says: the program is about to end.
  for (auto& [path, file] : files_)
    if (file.unsaved) {
      file.pending.reset();
      // The exchange empties unsaved, so a second flush, such as the destructor's after an
      // explicit one, writes nothing. The pointer it returns keeps the store alive until the write
      // is over.
      save_unattended(*std::exchange(file.unsaved, nullptr));
    }
}

}  // namespace dreva::shell
