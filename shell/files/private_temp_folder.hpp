#pragma once
// The temporary folder the page is given: private to this run.

#include <string>

#include "shell/result.hpp"

namespace dreva::shell::files {

/// A folder created exclusively (mkdtemp: a fresh random name, mode 0700) under the system's
/// temporary folder, and removed with everything in it when this object goes, without following
/// any link inside. The page builds predictable names in its temporary folder and removes them
/// recursively; in the shared system folder another user could plant those names first.
class PrivateTempFolder {
 public:
  /// Creates the folder under `parent` (the system's temporary folder when empty).
  static Result<PrivateTempFolder> create(const std::string& parent = {});
  PrivateTempFolder(PrivateTempFolder&& other) noexcept : path_(std::move(other.path_)) {
    other.path_.clear();
  }
  PrivateTempFolder& operator=(PrivateTempFolder&&) = delete;
  PrivateTempFolder(const PrivateTempFolder&) = delete;
  ~PrivateTempFolder();

  const std::string& path() const { return path_; }

 private:
  explicit PrivateTempFolder(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

}  // namespace dreva::shell::files
