#pragma once
// Host-to-page events: who listens, and the window's close request and file drags.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/desktop/dialogs.hpp"
#include "shell/event_registry.hpp"
#include "shell/page_draft.hpp"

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

/// The question asked before a window whose page is gone drops the unsaved text.
inline constexpr std::string_view kDiscardQuestion = "当前文档尚未保存，是否丢弃修改？";
inline constexpr std::string_view kDiscardTitle = "未保存的更改";

/// What a close needs when no page is there to decide it: the text the host holds, the
/// window's dialogs, and how the window goes.
struct CloseGuard {
  const PageDraft* draft = nullptr;
  Dialogs* dialogs = nullptr;
  std::function<void()> destroy;
};

/// Turns what the window sees into the page's events; sends only what the page listens to.
class WindowEvents {
 public:
  /// `events`: the bridge's registry of the page's listeners.
  explicit WindowEvents(EventRegistry& events, CloseGuard guard = {})
      : events_(events), guard_(std::move(guard)) {}

  /// The close button (or the system's close): true when the window may close now; false when
  /// the page was asked instead and decides (it destroys the window or does nothing), or, with
  /// no page listening and unsaved text held, the host asks and destroys it on a yes.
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
  CloseGuard guard_;
};

/// The local paths of a text/uri-list (RFC 2483): comment lines and URIs that are not local
/// files are skipped.
std::vector<std::string> paths_from_uri_list(std::string_view uri_list);

}  // namespace dreva::shell::desktop
