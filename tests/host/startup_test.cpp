// Start-up: the context thread and the order of the services.
#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <string>

#include "src/lib/start_application.hpp"
#include "src/lib/startup_messages.hpp"
#include "src/lib/startup_thread.hpp"

namespace dreva::startup {
namespace {

std::string thread_name(pthread_t thread) {
  std::array<char, 16> name{};
  pthread_getname_np(thread, name.data(), name.size());
  return name.data();
}

TEST(StartupThread, RunsWithAnExactEightMebibyteStackAndItsOwnName) {
  const std::string main_name_before = thread_name(pthread_self());
  std::size_t stack = 0;
  std::string name;
  bool main_thread_elsewhere = false;
  const pthread_t main_thread = pthread_self();
  shell::Result<shell::Done> ran = run_on_startup_thread([&] {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    name = thread_name(pthread_self());
    main_thread_elsewhere = !pthread_equal(pthread_self(), main_thread);
  });
  ASSERT_TRUE(ran.ok());
  EXPECT_EQ(stack, 8u * 1024 * 1024);
  EXPECT_EQ(name, kStartupThreadName);
  EXPECT_TRUE(main_thread_elsewhere);
  EXPECT_EQ(thread_name(pthread_self()), main_name_before);
}

TEST(StartupThread, ReportsAThreadThatCannotStart) {
  bool ran_body = false;
  StartupThreadOptions impossible;
  impossible.stack_bytes = 1;  // below the system's minimum: pthread refuses it
  shell::Result<shell::Done> refused = run_on_startup_thread([&] { ran_body = true; }, impossible);
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().starts_with(kThreadCreateFailed)) << refused.error();
  EXPECT_GT(refused.error().size(), kThreadCreateFailed.size() + 2) << "carries the system error";
  EXPECT_FALSE(ran_body);
}

TEST(StartApplication, AddsTheServicesInOrder) {
  const shell::ApplicationBuilder builder = make_application_builder();
  std::vector<std::string_view> names;
  for (const auto& service : builder.services()) names.push_back(service->name());
  EXPECT_EQ(names, (std::vector<std::string_view>{"fs", "dialog", "store", "opener", "http"}));
}

}  // namespace
}  // namespace dreva::startup
