// Start-up: the context thread and the host's commands.
#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <map>
#include <set>
#include <string>

#include "context/access_table.hpp"
#include "context/application_context.hpp"
#include "context/embedded_file_table.hpp"
#include "src/lib/host_commands.hpp"
#include "src/lib/start_application.hpp"
#include "src/lib/startup_messages.hpp"
#include "src/lib/startup_thread.hpp"

namespace dreva::startup {
namespace {

// Linux limits a thread name to 16 bytes including the terminating null, so the buffer always fits
// one. It starts zeroed, so a failed lookup leaves an empty string rather than garbage.
std::string thread_name(pthread_t thread) {
  std::array<char, 16> name{};
  pthread_getname_np(thread, name.data(), name.size());
  return name.data();
}

// The body writes to locals captured by reference and the checks read them right after the call,
// so this relies on the body having finished by the time run_on_startup_thread returns.
TEST(StartupThread, RunsWithAnExactEightMebibyteStackAndItsOwnName) {
  // Taken before the run so the last check can show that naming the new thread left the caller's
  // own name alone.
  const std::string main_name_before = thread_name(pthread_self());
  std::size_t stack = 0;
  std::string name;
  bool main_thread_elsewhere = false;
  // Saved here because pthread_self() inside the body identifies the thread running the body.
  const pthread_t main_thread = pthread_self();
  shell::Result<shell::Done> ran = run_on_startup_thread([&] {
    pthread_attr_t attr;
    // Reads the attributes of the running thread, not the defaults for new ones. It also
    // initialises attr, hence the destroy below.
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
  // The prefix alone, or with up to two more characters, is not enough to pass.
  EXPECT_GT(refused.error().size(), kThreadCreateFailed.size() + 2) << "carries the system error";
  EXPECT_FALSE(ran_body);
}

TEST(HostCommands, HoldEachKeyOnceAndOnlyKeysTheTableGrants) {
  // A row under a key the table does not grant is never reached; a key twice would replace
  // the first handler.
  shell::Result<context::ApplicationContext> app =
      context::build_generated_context(context::make_embedded_file_table());
  ASSERT_TRUE(app.ok()) << app.error();
  shell::HostRuntime runtime;
  const OwnCommands own({"prog"}, "/");
  // The resolver hands each path back unchanged, so it needs no real files.
  const shell::files::FileSystem file_system(
      [](std::string_view path) -> shell::Result<std::string> { return std::string(path); });
  shell::files::PathService paths(shell::app_folders_for(app->config.identifier), "/home/u");
  HostServiceSet services = make_host_service_set(*app, runtime.pool, runtime.resources);
  // Counts rows per key: a new key starts at 0, so a key listed twice ends at 2 and fails the
  // check below.
  std::map<std::string, int> rows;
  for (const shell::bridge::Command& row :
       host_commands({.own = own,
                      .runtime = runtime,
                      .file_system = file_system,
                      .paths = paths,
                      .services = services,
                      .table = context::access_table(),
                      .opener = [](std::string_view) -> shell::Result<shell::Done> { return shell::done; }}))
    ++rows[row.key];
  std::set<std::string> granted;
  for (const context::CommandEntry& entry : context::access_table().commands)
    granted.insert(std::string(entry.key));
  for (const auto& [key, count] : rows) {
    EXPECT_EQ(count, 1) << key;
    EXPECT_TRUE(granted.contains(key)) << key;
  }
  // One key of each group: none was left out when the rows were gathered.
  for (const char* key : {"run_command", "draft.put", "fs.read_file", "store.save", "credential.read",
                          "http.fetch", "menu.set_as_app_menu", "opener.open_url", "dialog.open"})
    EXPECT_EQ(rows.count(key), 1u) << key;
}

}  // namespace
}  // namespace dreva::startup
