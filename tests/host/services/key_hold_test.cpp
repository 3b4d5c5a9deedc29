// The keys a window holds for a page that does not listen yet: handed on in their order once,
// bounded, and not held for ever by a page that never says it listens.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/key_hold.hpp"
#include "tests/host/services/manual_scheduler.hpp"

namespace dreva::shell {
namespace {

using namespace std::chrono_literals;
using testing_support::ManualScheduler;

// A hold of characters with what it delivered, and whether it still held while delivering.
struct Window {
  explicit Window(KeyHoldLimits limits = {}) {
    hold.emplace(scheduler, limits, [this](char& key) {
      delivered += key;
      held_while_delivering = held_while_delivering || hold->holding();
    });
  }
  void type(const std::string& keys) {
    for (char key : keys) hold->hold(key);
  }
  ManualScheduler scheduler;
  std::string delivered;
  bool held_while_delivering = false;
  std::optional<KeyHold<char>> hold;
};

TEST(KeyHold, HandsTheHeldKeysOnInTheirOrderOnceThePageListensAndThenLetsKeysPass) {
  Window window;
  window.type("abc");
  EXPECT_EQ(window.delivered, "");
  window.hold->release();
  EXPECT_EQ(window.delivered, "abc");
  // A delivered key comes back through the window's handler: it must pass, not be held again.
  EXPECT_FALSE(window.held_while_delivering);
  EXPECT_FALSE(window.hold->holding());
  EXPECT_TRUE(window.hold->held().empty());
  // The timeout is gone with the hold; a second word of the page changes nothing.
  EXPECT_TRUE(window.scheduler.live().empty());
  window.hold->release();
  EXPECT_EQ(window.delivered, "abc");
}

TEST(KeyHold, KeepsTheFirstKeysUpToItsBoundAndDropsTheRest) {
  Window window({.capacity = 3});
  window.type("ab");
  EXPECT_TRUE(window.hold->hold('c'));
  EXPECT_FALSE(window.hold->hold('d'));
  window.hold->release();
  EXPECT_EQ(window.delivered, "abc");
}

TEST(KeyHold, APageThatNeverListensGetsTheKeysAfterItsPatience) {
  Window window({.patience = 7000ms});
  window.type("xy");
  ASSERT_EQ(window.scheduler.live().size(), 1u);
  EXPECT_EQ(window.scheduler.live()[0]->delay, 7000ms);
  window.scheduler.run_due();
  EXPECT_EQ(window.delivered, "xy");
  EXPECT_FALSE(window.hold->holding());
  // The page that speaks up late gets nothing twice.
  window.hold->release();
  EXPECT_EQ(window.delivered, "xy");
}

TEST(KeyHold, AWindowClosedWhileHoldingLeavesNoTimeoutBehind) {
  Window window;
  window.type("k");
  window.hold.reset();
  EXPECT_TRUE(window.scheduler.live().empty());
  EXPECT_EQ(window.delivered, "");
}

}  // namespace
}  // namespace dreva::shell
