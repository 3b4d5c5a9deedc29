#pragma once
// Host-to-page events by name (the close request, drag and drop): which page callbacks
// listen to which event.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/callback_channels.hpp"

namespace dreva::shell {

/// The page's event listeners.
class EventRegistry {
 public:
  /// Adds a listener of `event`; answers its id, which `unlisten` takes.
  std::uint64_t listen(std::string event, CallbackChannel handler);
  /// Removes a listener; an unknown id is no error.
  void unlisten(std::string_view event, std::uint64_t id);
  /// True while the page listens to `event` (the close request asks the page only then).
  bool has_listeners(std::string_view event) const;
  /// Calls every listener of `event` with {"event":EVENT,"id":LISTENER,"payload":PAYLOAD}.
  void emit(std::string_view event, const nlohmann::json& payload) const;
  /// Forgets every listener (the page that made them is gone).
  void clear();

 private:
  struct Listener {
    std::uint64_t id;
    CallbackChannel handler;
  };
  std::map<std::string, std::vector<Listener>, std::less<>> listeners_;
  std::uint64_t next_id_ = 1;
};

}  // namespace dreva::shell
