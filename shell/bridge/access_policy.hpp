#pragma once
// What the bridge's router asks before any handler runs: the key of the name the page called,
// and whether that caller may call it.

#include <string>
#include <string_view>

#include "shell/bridge/command.hpp"

namespace dreva::shell::bridge {

/// Who makes a call: the window's label and the calling page's origin ("dreva://app").
struct Caller {
  std::string_view window_label;
  std::string_view origin;
};

class AccessPolicy {
 public:
  virtual ~AccessPolicy() = default;
  /// The command key of the name the page called ("fs_read_file" -> "fs.read_file").
  virtual std::string key_for(std::string_view page_name) const = 0;
  /// The grant of `key` for `caller`, or the refusal.
  virtual Result<Grant> check(std::string_view key, const Caller& caller) const = 0;
};

}  // namespace dreva::shell::bridge
