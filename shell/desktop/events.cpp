#include "shell/desktop/events.hpp"

#include <glib.h>

#include <memory>

namespace dreva::shell::desktop {
namespace {

nlohmann::json position_json(Position p) { return {{"x", p.x}, {"y", p.y}}; }

}  // namespace

void WindowEvents::send(std::string_view event, const nlohmann::json& payload) {
  if (events_.has_listeners(event)) events_.emit(event, payload);
}

bool WindowEvents::close_requested() {
  if (events_.has_listeners(kCloseRequested)) {
    events_.emit(kCloseRequested, nullptr);
    return false;
  }
  // The page is gone (its web process died, or it has not started again yet): the unsaved
  // text lives in the host only, so the host asks.
  if (!guard_.draft || !guard_.draft->dirty || !guard_.dialogs || !guard_.destroy) return true;
  MessageRequest question{.message = std::string(kDiscardQuestion),
                          .title = std::string(kDiscardTitle),
                          .kind = MessageKind::Warning,
                          .buttons = MessageButtons::YesNo};
  guard_.dialogs->message(question, [destroy = guard_.destroy](MessageAnswer answer) {
    if (answer == MessageAnswer::Yes) destroy();
  });
  return false;
}

void WindowEvents::drag_enter(const std::vector<std::string>& paths, Position position) {
  send(kDragEnter, {{"paths", paths}, {"position", position_json(position)}});
}

void WindowEvents::drag_over(Position position) {
  send(kDragOver, {{"position", position_json(position)}});
}

void WindowEvents::drag_drop(const std::vector<std::string>& paths, Position position) {
  send(kDragDrop, {{"paths", paths}, {"position", position_json(position)}});
}

void WindowEvents::drag_leave() { send(kDragLeave, nullptr); }

std::vector<std::string> paths_from_uri_list(std::string_view uri_list) {
  std::vector<std::string> paths;
  std::size_t start = 0;
  while (start < uri_list.size()) {
    std::size_t end = uri_list.find('\n', start);
    if (end == std::string_view::npos) end = uri_list.size();
    std::string line(uri_list.substr(start, end - start));
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    gchar* raw_host = nullptr;
    std::unique_ptr<gchar, decltype(&g_free)> path(
        g_filename_from_uri(line.c_str(), &raw_host, nullptr), &g_free);
    std::unique_ptr<gchar, decltype(&g_free)> host(raw_host, &g_free);
    if (!path) continue;
    // A file of another machine is no local path.
    if (host && std::string_view(host.get()) != "localhost") continue;
    // The page receives JSON text; a name that is not UTF-8 could not travel unchanged.
    if (!g_utf8_validate(path.get(), -1, nullptr)) continue;
    paths.emplace_back(path.get());
  }
  return paths;
}

}  // namespace dreva::shell::desktop
