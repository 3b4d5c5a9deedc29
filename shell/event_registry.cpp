/*
 * Keeps the listeners of each event name in a map and sends an event to them in the order they
 * were added. An event has an entry only while it has listeners, so asking whether anyone listens
 * is a plain key lookup.
 */
#include "shell/event_registry.hpp"

#include <algorithm>

namespace dreva::shell {

std::uint64_t EventRegistry::listen(std::string event, CallbackChannel handler) {
  // Ids count up across all events and go on after `clear`, so an old id can't hit a newer
  // listener.
  const std::uint64_t id = next_id_++;
  listeners_[std::move(event)].push_back(Listener{id, std::move(handler)});
  return id;
}

void EventRegistry::unlisten(std::string_view event, std::uint64_t id) {
  const auto found = listeners_.find(event);
  if (found == listeners_.end()) return;
  std::erase_if(found->second, [id](const Listener& l) { return l.id == id; });
  // An empty list left behind would make `has_listeners` answer true.
  if (found->second.empty()) listeners_.erase(found);
}

bool EventRegistry::has_listeners(std::string_view event) const {
  return listeners_.find(event) != listeners_.end();
}

void EventRegistry::emit(std::string_view event, const nlohmann::json& payload) const {
  const auto found = listeners_.find(event);
  if (found == listeners_.end()) return;
  // A listener may unlisten while it runs; deliver to the ones present now.
  const std::vector<Listener> now = found->second;
  for (const Listener& listener : now)
    listener.handler.send({{"event", event}, {"id", listener.id}, {"payload", payload}});
}

void EventRegistry::clear() { listeners_.clear(); }

}  // namespace dreva::shell
