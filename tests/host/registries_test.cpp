// The shared run-time state: resources, callback channels, events, the bridge token script.
#include <glib.h>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "shell/bridge_protocol.hpp"
#include "shell/host_runtime.hpp"

namespace dreva::shell {
namespace {

using nlohmann::json;

// Keeps the messages in order of arrival, so the tests can compare both their number and their
// exact JSON.
struct RecordingPage final : PageSink {
  std::vector<json> messages;
  void deliver(const json& message) override { messages.push_back(message); }
};

// The test thread plays the main thread: it owns the default main context.
class Registries : public testing::Test {
 protected:
  // Fails at once if another thread owns the context, since this thread could not then run its
  // queued work.
  void SetUp() override { ASSERT_TRUE(g_main_context_acquire(nullptr)); }
  void TearDown() override {
    // Runs what is still queued, without waiting for more, so that no callback left by one test
    // runs during the next.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_main_context_release(nullptr);
  }
};

// The flag belongs to the test and must outlive the object, because the destructor writes to it.
struct Thing final : Resource {
  explicit Thing(bool* released) : released_(released) {}
  ~Thing() override { *released_ = true; }
  bool* released_;
};
struct Other final : Resource {};

TEST_F(Registries, ResourcesAreFoundByIdAndTypeAndReleasedOnClose) {
  ResourceTable table;
  bool released = false;
  // The table receives the only reference, so closing the id destroys the object at once and the
  // flag can be checked on the next line.
  const ResourceId id = table.add(std::make_shared<Thing>(&released));
  const ResourceId other = table.add(std::make_shared<Other>());
  EXPECT_NE(id, other);
  EXPECT_TRUE(table.get<Thing>(id).ok());
  EXPECT_FALSE(table.get<Thing>(other).ok());  // wrong type
  EXPECT_EQ(table.get<Thing>(99).error(), "resource id 99 not found");
  EXPECT_TRUE(table.close(id).ok());
  EXPECT_TRUE(released);
  EXPECT_FALSE(table.close(id).ok());
  // Ids are not reused, so a stale id never reaches a new object.
  EXPECT_GT(table.add(std::make_shared<Other>()), other);
}

// Runs a callback when released, as a cancelled request that answers at once does.
struct Calling final : Resource {
  explicit Calling(std::function<void()> on_release) : on_release_(std::move(on_release)) {}
  ~Calling() override { on_release_(); }
  std::function<void()> on_release_;
};

// Runs the same callback through close and through clear. From inside a destructor it looks up its
// own id, closes another entry and adds a new one, so the table must be in a consistent state
// before it destroys anything.
TEST_F(Registries, AReleasedResourceMayCallBackIntoTheTable) {
  for (const bool page_replaced : {false, true}) {
    SCOPED_TRACE(page_replaced ? "clear" : "close");
    ResourceTable table;
    bool released = false;
    const ResourceId other = table.add(std::make_shared<Thing>(&released));
    // Declared ahead of the object because the callback captures it by reference; it has its real
    // value by the time the release runs.
    ResourceId id = 0;
    // Starts as true so that the test also fails if the callback never runs.
    bool found_itself = true;
    id = table.add(std::make_shared<Calling>([&] {
      found_itself = table.get<Calling>(id).ok();
      (void)table.close(other);
      table.add(std::make_shared<Other>());
    }));
    if (page_replaced)
      table.clear();
    else
      ASSERT_TRUE(table.close(id).ok());
    EXPECT_FALSE(found_itself) << "gone from the table before it is destroyed";
    EXPECT_TRUE(released);
    // Both original entries are gone, one of them closed by the callback, and only the newly added
    // one remains. A clear that emptied the table after running the destructors would lose it and
    // give 0.
    EXPECT_EQ(table.size(), 1u) << "what the callback added is kept";
  }
}

TEST_F(Registries, EventsReachTheirListenersThroughTheDispatcherUntilThePageIsReplaced) {
  HostRuntime runtime;
  RecordingPage page;
  runtime.channels.attach(&page);
  // A channel is named by a JSON number; the string "5" on the line below is refused.
  auto channel = runtime.channels.take(json(5));
  ASSERT_TRUE(channel.ok());
  EXPECT_FALSE(runtime.channels.take(json("5")).ok());
  EXPECT_FALSE(runtime.events.has_listeners("window-drag-drop"));
  const auto id = runtime.events.listen("window-drag-drop", *channel);
  EXPECT_TRUE(runtime.events.has_listeners("window-drag-drop"));
  runtime.events.emit("window-drag-drop", {{"paths", {"/a.md"}}});
  // Nothing listens for this name, so the count checked next stays at 1.
  runtime.events.emit("window-drag-enter", nullptr);
  ASSERT_EQ(page.messages.size(), 1u);
  // The two ids differ in meaning: the outer 5 names the channel, and the inner one is the
  // listener's id that listen returned and unlisten takes.
  EXPECT_EQ(page.messages[0],
            json({{"id", 5}, {"payload", {{"event", "window-drag-drop"}, {"id", id}, {"payload", {{"paths", {"/a.md"}}}}}}}));

  // A send from a worker thread arrives through the main loop.
  std::thread([&] { channel->send("from a worker"); }).join();
  // The worker was joined first, so its message is already queued. This loop does not wait, and
  // would otherwise be able to end before the message came.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  ASSERT_EQ(page.messages.size(), 2u);
  EXPECT_EQ(page.messages[1]["payload"], "from a worker");
  channel->close();
  EXPECT_EQ(page.messages.back(), json({{"id", 5}, {"close", true}}));

  runtime.events.unlisten("window-drag-drop", id);
  EXPECT_FALSE(runtime.events.has_listeners("window-drag-drop"));
  runtime.events.listen("window-close-requested", *channel);
  // Drops the listeners without an unlisten call for each; the page that registered them can no
  // longer make one.
  runtime.page_replaced();
  EXPECT_FALSE(runtime.events.has_listeners("window-close-requested"));
  // The test still holds its channel object, so a late send remains possible and must add no
  // message.
  const std::size_t before = page.messages.size();
  channel->send("to the dead page");
  EXPECT_EQ(page.messages.size(), before);
}

TEST(BridgeToken, IsRandomPerLaunchAndDefinedOnlyByTheBootstrap) {
  const std::string a = new_bridge_token(), b = new_bridge_token();
  EXPECT_EQ(a.size(), 64u);
  EXPECT_NE(a, b);
  // The script carries the token between single quotes, so a token must not contain a quote
  // itself.
  EXPECT_NE(bridge_bootstrap_script(a).find("'" + a + "'"), std::string::npos);
  EXPECT_TRUE(same_secret(a, a));
  EXPECT_FALSE(same_secret(a, b));
  // Lengths count too: the first 63 of the 64 characters are not a match, and neither is an empty
  // string.
  EXPECT_FALSE(same_secret(a, a.substr(0, 63)));
  EXPECT_FALSE(same_secret("", a));
}

}  // namespace
}  // namespace dreva::shell
