#pragma once
// A service of the shell: a named group of host commands the page can call.

#include <string_view>

namespace dreva::shell {

/// One service added to the application; its commands are keyed "<name>.<command>".
class Service {
 public:
  virtual ~Service() = default;
  /// The service's name, the first half of its command keys.
  virtual std::string_view name() const = 0;
};

}  // namespace dreva::shell
