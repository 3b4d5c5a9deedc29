#pragma once
// One key-value store persisted as one JSON object in one file.

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/result.hpp"
#include "shell/store/atomic_file.hpp"

namespace dreva::shell {

/// A JSON value as the page sends and receives it.
using JsonValue = nlohmann::json;

/// The keys and values of one store, in their insertion order; safe to use from any thread.
class SettingsStore {
 public:
  /// Reads `path`: a missing or empty file is an empty store; a file that is not a JSON object
  /// fails with a message naming the file, which stays untouched.
  static Result<std::unique_ptr<SettingsStore>> open(std::string path, BeforeRename before_rename);

  const std::string& path() const { return path_; }

  std::optional<JsonValue> get(const std::string& key) const;
  void set(const std::string& key, JsonValue value);
  bool has(const std::string& key) const;
  /// Whether the key was there.
  bool erase(const std::string& key);
  void clear();
  std::vector<std::string> keys() const;
  std::vector<JsonValue> values() const;
  std::vector<std::pair<std::string, JsonValue>> entries() const;
  std::size_t length() const;

  /// Replaces the memory with the file's contents; a corrupt file fails and changes nothing.
  Result<Done> reload();
  /// Writes the store, indented by two spaces, atomically. Saves of one store never overlap,
  /// and each writes the contents as they are when it starts writing.
  Result<Done> save();

 private:
  struct Private;

 public:
  /// Built only by `open`, so every store started from a file that parsed.
  SettingsStore(const Private&, std::string path, BeforeRename before_rename,
                nlohmann::ordered_json document);

  /// Whether the file at `path` opens as a store (missing and empty files do).
  static bool readable(const std::string& path) { return read(path).ok(); }

 private:
  using Document = nlohmann::ordered_json;
  static Result<Document> read(const std::string& path);

  const std::string path_;
  const BeforeRename before_rename_;
  mutable std::mutex mutex_;
  Document document_;
  std::mutex save_mutex_;
};

}  // namespace dreva::shell
