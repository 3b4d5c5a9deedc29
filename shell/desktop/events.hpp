#pragma once
// Host-to-page events: who listens, and the window's close request and file drags.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/event_registry.hpp"

namespace dreva::shell::desktop {

/// Names of the window's events, as the page listens to them.
inline constexpr std::string_view kCloseRequested = "window-close-requested";
inline constexpr std::string_view kDragEnter = "window-drag-enter";
inline constexpr std::string_view kDragOver = "window-drag-over";
inline constexpr std::string_view kDragDrop = "window-drag-drop";
inline constexpr std::string_view kDragLeave = "window-drag-leave";

/// A position in the window's logical pixels.
struct Position {
  double x = 0;
  double y = 0;
};

/// Turns what the window sees into the page's events; sends only what the page listens to.
class WindowEvents {
 public:
  /// `events`: the bridge's registry of the page's listeners.
  explicit WindowEvents(EventRegistry& events) : events_(events) {}

  /// The close button (or the system's close): true when the window may close now; false when
  /// the page was asked instead and decides (it destroys the window or does nothing).
  bool close_requested();

  /// Files dragged in from outside entered the window.
  void drag_enter(const std::vector<std::string>& paths, Position position);
  void drag_over(Position position);
  /// The files were dropped.
  void drag_drop(const std::vector<std::string>& paths, Position position);
  void drag_leave();

 private:
  void send(std::string_view event, const nlohmann::json& payload);

  EventRegistry& events_;
};

/// The local paths of a text/uri-list (RFC 2483): comment lines and URIs that are not local
/// files are skipped.
std::vector<std::string> paths_from_uri_list(std::string_view uri_list);

}  // namespace dreva::shell::desktop
