/*
 * Keeps one JSON object in memory and moves it between memory and its file. Reading parses into a
 * separate document, so open and reload fill a store only after the whole file has passed. The
 * getters copy what they find, so callers hold nothing that refers into the document once mutex_
 * is released. Changes stay in memory until save writes them.
 */
#include "shell/store/settings_store.hpp"

#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "shell/files/file_errors.hpp"

namespace dreva::shell {

// make_unique needs a public constructor. This type is complete only here, so code elsewhere
// cannot build the first argument and has to go through open.
struct SettingsStore::Private {};

Result<SettingsStore::Document> SettingsStore::read(const std::string& path) {
  Result<int> opened = files::open_regular_file(path, path);
  if (!opened) {
    // errno is still that of the failed open, so no call that could change it may come in between.
    if (errno == ENOENT) return Document::object();
    return Error{"could not read settings file " + path + ": " + opened.error()};
  }
  std::ostringstream text;
  bool failed = false;
  // A settings file is a few kilobytes: most are read in one call.
  char buffer[16 * 1024];
  for (;;) {
    const ssize_t n = ::read(*opened, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    // Zero is the end of the file and a negative count a failure; both leave the loop, so the
    // descriptor is closed before the failure is reported.
    if (n <= 0) break;
    text.write(buffer, n);
  }
  ::close(*opened);
  if (failed) return Error{"could not read settings file " + path};
  // An empty file holds no settings, so nothing is lost by reading it as an empty store
  // (and a start is not refused over it).
  if (text.str().find_first_not_of(" \t\r\n") == std::string::npos) return Document::object();
  Document document = Document::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded())
    return Error{"settings file " + path + " is not valid JSON; it was left unchanged"};
  if (!document.is_object())
    return Error{"settings file " + path + " does not hold a JSON object; it was left unchanged"};
  return document;
}

Result<std::unique_ptr<SettingsStore>> SettingsStore::open(std::string path,
                                                           BeforeRename before_rename) {
  Result<Document> document = read(path);
  if (!document) return Error{document.error()};
  return std::make_unique<SettingsStore>(Private{}, std::move(path), std::move(before_rename),
                                         std::move(*document));
}

SettingsStore::SettingsStore(const Private&, std::string path, BeforeRename before_rename,
                             Document document)
    : path_(std::move(path)),
      before_rename_(std::move(before_rename)),
      document_(std::move(document)) {}

std::optional<JsonValue> SettingsStore::get(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const auto found = document_.find(key);
  if (found == document_.end()) return std::nullopt;
  return JsonValue(*found);
}

void SettingsStore::set(const std::string& key, JsonValue value) {
  std::lock_guard lock(mutex_);
  // An existing key keeps its place and a new one goes to the end. Objects nested in the value
  // arrive sorted by key, because JsonValue does not keep insertion order.
  document_[key] = Document(std::move(value));
}

bool SettingsStore::has(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return document_.contains(key);
}

bool SettingsStore::erase(const std::string& key) {
  std::lock_guard lock(mutex_);
  return document_.erase(key) > 0;
}

void SettingsStore::clear() {
  std::lock_guard lock(mutex_);
  document_ = Document::object();
}

std::vector<std::string> SettingsStore::keys() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> keys;
  for (const auto& [key, value] : document_.items()) keys.push_back(key);
  return keys;
}

std::vector<JsonValue> SettingsStore::values() const {
  std::lock_guard lock(mutex_);
  std::vector<JsonValue> values;
  for (const auto& [key, value] : document_.items()) values.emplace_back(value);
  return values;
}

std::vector<std::pair<std::string, JsonValue>> SettingsStore::entries() const {
  std::lock_guard lock(mutex_);
  std::vector<std::pair<std::string, JsonValue>> entries;
  for (const auto& [key, value] : document_.items()) entries.emplace_back(key, JsonValue(value));
  return entries;
}

std::size_t SettingsStore::length() const {
  std::lock_guard lock(mutex_);
  return document_.size();
}

Result<Done> SettingsStore::reload() {
  // The file is read before the lock is taken, so other threads are not held up by the disk. A
  // change they make meanwhile is replaced along with the rest.
  Result<Document> document = read(path_);
  if (!document) return Error{document.error()};
  std::lock_guard lock(mutex_);
  document_ = std::move(*document);
  return done;
}

Result<Done> SettingsStore::save() {
  // Taken before mutex_ and held until the file is written. If the text were made before this
  // lock, a slower save could put older contents over newer ones.
  std::lock_guard serialised(save_mutex_);
  std::string text;
  {
    std::lock_guard lock(mutex_);
    // Invalid UTF-8 in a text is written as the replacement character; the default handler would
    // throw instead.
    text = document_.dump(2, ' ', false, Document::error_handler_t::replace);
  }
  text += '\n';
  // mutex_ is free again here, so reads and changes go on during the write.
  return write_file_atomically(path_, text, before_rename_);
}

}  // namespace dreva::shell
