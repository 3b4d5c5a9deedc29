#pragma once
// A private folder for one test, removed with everything in it; small file helpers.

#include <glib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "context/access_table.hpp"
#include "context/path_scope_check.hpp"
#include "shell/app_folders.hpp"
#include "shell/files/path_check.hpp"

namespace dreva::files_test {

class ScratchFolder {
 public:
  ScratchFolder() {
    gchar* made = g_dir_make_tmp("dreva-files-test-XXXXXX", nullptr);
    // Resolved, so paths built here compare equal to the scope check's real paths.
    path_ = made ? std::filesystem::canonical(made).string() : "";
    g_free(made);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string at(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_all(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline mode_t mode_of(const std::string& path) {
  struct stat info{};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

/// The program's folders placed inside `root`, so the web view's data folder (the one path the
/// scope denies) is a folder of the test.
inline shell::AppFolders folders_in(const std::string& root) {
  shell::AppFolders folders;
  folders.config = root + "/config";
  folders.data = root + "/data";
  folders.local_data = folders.data;
  folders.cache = root + "/cache";
  folders.log = root + "/state/logs";
  folders.webview_data = root + "/data/webview";
  folders.webview_cache = root + "/cache/webview";
  return folders;
}

/// The program's own scope check over the access table, as the host hands it to the services.
inline shell::files::PathCheck program_check(const std::string& root) {
  auto check = std::make_shared<context::PathScopeCheck>(context::access_table().file_system_scope,
                                                         folders_in(root));
  return [check](std::string_view path) { return check->check(path); };
}

}  // namespace dreva::files_test
