// The main loop's scheduler: work runs once, later, and never after its task is dropped.
#include <glib.h>
#include <gtest/gtest.h>

#include "shell/gtk/glib_scheduler.hpp"

namespace dreva::shell {
namespace {

TEST(GlibScheduler, RunsWorkOnceAndNotAfterItsTaskIsDropped) {
  gtk::GlibScheduler scheduler;
  int ran = 0;
  int dropped = 0;
  auto task = scheduler.after(std::chrono::milliseconds(1), [&] { ++ran; });
  scheduler.after(std::chrono::milliseconds(1), [&] { ++dropped; }).reset();
  EXPECT_EQ(ran, 0) << "never at once";
  const gint64 give_up = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
  while (ran == 0 && g_get_monotonic_time() < give_up) g_main_context_iteration(nullptr, TRUE);
  // Further turns of the loop must not run anything again.
  for (int i = 0; i < 5; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(dropped, 0);
}

}  // namespace
}  // namespace dreva::shell
