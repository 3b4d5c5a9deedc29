// Listeners, the close request's veto and the drag events, without a window.

#include "shell/desktop/events.hpp"

#include <gtest/gtest.h>

namespace dreva::desktop_test {
namespace {

using namespace shell::desktop;
using nlohmann::json;

struct RecordingSink final : EventSink {
  std::vector<std::pair<std::string, json>> sent;
  void emit(std::string_view event, const json& payload) override {
    sent.emplace_back(std::string(event), payload);
  }
};

TEST(EventListeners, ListenUnlistenAndForget) {
  EventListeners listeners;
  const auto a = listeners.listen(kDragDrop);
  const auto b = listeners.listen(kDragDrop);
  EXPECT_NE(a, b);
  EXPECT_TRUE(listeners.listening(kDragDrop));
  EXPECT_FALSE(listeners.listening(kDragEnter));
  listeners.unlisten(kDragDrop, a);
  listeners.unlisten(kDragEnter, b);  // another event's id changes nothing
  listeners.unlisten(kDragDrop, 999);
  EXPECT_TRUE(listeners.listening(kDragDrop));
  listeners.unlisten(kDragDrop, b);
  EXPECT_FALSE(listeners.listening(kDragDrop));
  listeners.listen(kCloseRequested);
  listeners.forget_all();
  EXPECT_FALSE(listeners.listening(kCloseRequested));
  EXPECT_GT(listeners.listen(kCloseRequested), b) << "ids are never reused";
}

TEST(WindowEvents, CloseRequestAsksThePageOnlyWhileItListens) {
  EventListeners listeners;
  RecordingSink sink;
  WindowEvents events(listeners, sink);
  EXPECT_TRUE(events.close_requested()) << "nobody listens: the window closes";
  EXPECT_TRUE(sink.sent.empty());

  const auto id = listeners.listen(kCloseRequested);
  EXPECT_FALSE(events.close_requested()) << "the page decides";
  ASSERT_EQ(sink.sent.size(), 1u);
  EXPECT_EQ(sink.sent[0].first, "window-close-requested");

  // The web process died: its listener cannot answer, so the close must go through.
  listeners.forget_all();
  EXPECT_TRUE(events.close_requested());
  EXPECT_EQ(sink.sent.size(), 1u);
  (void)id;
}

TEST(WindowEvents, DragEventsCarryPathsAndPositionOnlyToListeners) {
  EventListeners listeners;
  RecordingSink sink;
  WindowEvents events(listeners, sink);
  events.drag_drop({"/a.md"}, {1, 2});
  EXPECT_TRUE(sink.sent.empty());

  for (std::string_view name : {kDragEnter, kDragOver, kDragDrop, kDragLeave})
    listeners.listen(name);
  events.drag_enter({"/x/a.md", "/x/b"}, {10, 20.5});
  events.drag_over({11, 21});
  events.drag_drop({"/x/a.md", "/x/b"}, {12, 22});
  events.drag_leave();
  const std::vector<std::pair<std::string, json>> expected{
      {"window-drag-enter",
       {{"paths", {"/x/a.md", "/x/b"}}, {"position", {{"x", 10}, {"y", 20.5}}}}},
      {"window-drag-over", {{"position", {{"x", 11}, {"y", 21}}}}},
      {"window-drag-drop", {{"paths", {"/x/a.md", "/x/b"}}, {"position", {{"x", 12}, {"y", 22}}}}},
      {"window-drag-leave", nullptr},
  };
  EXPECT_EQ(sink.sent, expected);
}

TEST(UriList, KeepsOnlyLocalPaths) {
  const std::string list =
      "# a comment\r\n"
      "file:///home/u/notes.md\r\n"
      "file:///home/u/my%20docs/%E7%AC%94%E8%AE%B0\r\n"
      "https://example.com/a.md\r\n"
      "file://otherhost/share/a.md\r\n"
      "file://localhost/srv/b.md\r\n"
      "\r\n"
      "file:///bad%FFname.md\n"
      "file:///last.md";
  EXPECT_EQ(paths_from_uri_list(list),
            (std::vector<std::string>{"/home/u/notes.md", "/home/u/my docs/笔记", "/srv/b.md",
                                      "/last.md"}));
}

}  // namespace
}  // namespace dreva::desktop_test
