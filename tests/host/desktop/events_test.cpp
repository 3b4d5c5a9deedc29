// Listeners, the close request's veto and the drag events, without a window.

#include "shell/desktop/events.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include "shell/callback_channels.hpp"
#include "shell/desktop/scripted_dialogs.hpp"

namespace dreva::desktop_test {
namespace {

using namespace shell::desktop;
using nlohmann::json;

// The page: every message of the bridge's registry, read back as (event, payload).
struct RecordingSink final : shell::PageSink {
  std::vector<std::pair<std::string, json>> sent;
  void deliver(const json& message) override {
    // The event sits one level down: the outer payload is the channel's envelope, and inside it
    // are the event's name and its own payload, which may be null.
    sent.emplace_back(message["payload"]["event"].get<std::string>(),
                      message["payload"]["payload"]);
  }
};

// The test thread plays the main thread, so channels deliver at once; the listeners are the
// bridge's event registry with callbacks of a recording page.
class WindowEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A null context means GLib's default one. Owning it makes this thread count as the main
    // thread; without that, messages would not arrive before the expectations run.
    ASSERT_TRUE(g_main_context_acquire(nullptr));
    channels.attach(&sink);
  }
  void TearDown() override { g_main_context_release(nullptr); }

  std::uint64_t listen(std::string_view event) {
    // Every listener takes a fresh callback number, so two listeners of one event stay apart.
    return registry.listen(std::string(event), *channels.take(json(next_callback++)));
  }

  // The sink comes before the channels that hold its address, so it is destroyed after them.
  RecordingSink sink;
  shell::CallbackChannels channels;
  shell::EventRegistry registry;
  int next_callback = 1;
};

TEST_F(WindowEventsTest, ListenUnlistenAndForget) {
  const auto a = listen(kDragDrop);
  const auto b = listen(kDragDrop);
  EXPECT_NE(a, b);
  EXPECT_TRUE(registry.has_listeners(kDragDrop));
  EXPECT_FALSE(registry.has_listeners(kDragEnter));
  // Removal needs the event and the id to match. After this line b still listens, and the next two
  // calls must leave it there.
  registry.unlisten(kDragDrop, a);
  registry.unlisten(kDragEnter, b);  // another event's id changes nothing
  registry.unlisten(kDragDrop, 999);
  EXPECT_TRUE(registry.has_listeners(kDragDrop));
  registry.unlisten(kDragDrop, b);
  EXPECT_FALSE(registry.has_listeners(kDragDrop));
  listen(kCloseRequested);
  registry.clear();
  EXPECT_FALSE(registry.has_listeners(kCloseRequested));
  EXPECT_GT(listen(kCloseRequested), b) << "ids are never reused";
}

TEST_F(WindowEventsTest, CloseRequestAsksThePageOnlyWhileItListens) {
  WindowEvents events(registry);
  EXPECT_TRUE(events.close_requested()) << "nobody listens: the window closes";
  EXPECT_TRUE(sink.sent.empty());

  const auto id = listen(kCloseRequested);
  // False means the window stays open for now: the request went to the page, which closes the
  // window itself if it wants to.
  EXPECT_FALSE(events.close_requested()) << "the page decides";
  ASSERT_EQ(sink.sent.size(), 1u);
  EXPECT_EQ(sink.sent[0].first, "window-close-requested");

  // The web process died: its listener cannot answer, so the close must go through.
  registry.clear();
  EXPECT_TRUE(events.close_requested());
  EXPECT_EQ(sink.sent.size(), 1u);
  (void)id;
}

TEST_F(WindowEventsTest, WithThePageGoneTheHostAsksBeforeUnsavedTextIsDropped) {
  shell::PageDraft draft;
  ScriptedDialogs dialogs;
  int destroyed = 0;
  // The guard holds pointers, so the draft and the dialogs must outlive the events object. It also
  // means the draft marked dirty further down is seen without building the events again.
  WindowEvents events(registry, CloseGuard{.draft = &draft,
                                           .dialogs = &dialogs,
                                           .destroy = [&destroyed] { ++destroyed; }});
  EXPECT_TRUE(events.close_requested()) << "nothing held: the window closes";

  draft.present = draft.dirty = true;
  // [answer, closes]
  for (const auto& [answer, closes] : {std::pair{"No", false}, std::pair{"Yes", true}}) {
    dialogs.push_answer(answer);
    // False even for "Yes": the close then happens through the destroy callback, not through this
    // return value. The count is 0 after "No" and 1 after "Yes".
    EXPECT_FALSE(events.close_requested()) << "the window waits for the answer";
    EXPECT_EQ(destroyed, closes ? 1 : 0) << answer;
  }
  ASSERT_EQ(dialogs.shown().size(), 2u);
  EXPECT_EQ(dialogs.shown()[0]["message"], std::string(kDiscardQuestion));
  EXPECT_EQ(dialogs.shown()[0]["buttons"], "YesNo");

  // A page that listens decides itself.
  listen(kCloseRequested);
  // The draft is still dirty, yet no third dialog appears, because a listening page takes over the
  // question.
  EXPECT_FALSE(events.close_requested());
  EXPECT_EQ(dialogs.shown().size(), 2u);
  EXPECT_EQ(sink.sent.size(), 1u);
}

TEST_F(WindowEventsTest, DragEventsCarryPathsAndPositionOnlyToListeners) {
  WindowEvents events(registry);
  // Sent before anyone listens, so it is dropped and not kept for listeners that come later.
  events.drag_drop({"/a.md"}, {1, 2});
  EXPECT_TRUE(sink.sent.empty());

  for (std::string_view name : {kDragEnter, kDragOver, kDragDrop, kDragLeave}) listen(name);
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
  // Compares order as well as content. Whole numbers match whether stored as integer or floating
  // point, so 10 equals 10.0. Moves carry only a position, and leaving carries null.
  EXPECT_EQ(sink.sent, expected);
}

TEST(UriList, KeepsOnlyLocalPaths) {
  // Mixes CRLF with a bare LF and ends without a line break, and each line must still be split
  // correctly. The name holding %FF is left out, as that byte is never valid in UTF-8, while the
  // lines after it are still read.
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
