// The own commands' dispatch, the start-up files and the router's name mapping.
#include <gtest/gtest.h>

#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "context/access_check.hpp"
#include "shell/host_runtime.hpp"
#include "shell/worker_pool.hpp"
#include "src/lib/own_commands.hpp"
#include "src/lib/startup_files.hpp"
#include "tests/host/bridge_calls.hpp"

namespace dreva::startup {
namespace {

using nlohmann::json;

TEST(StartupFiles, KeepsMarkdownArgumentsInOrderTakenInTheWorkingFolder) {
  struct Case {
    std::vector<std::string> argv;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {{"prog", "notes.md", "-v", "README.MARKDOWN", "a.txt", "notes.md"},
       {"/w/d/notes.md", "/w/d/README.MARKDOWN", "/w/d/notes.md"}},
      {{"x.md", "-x.md", "--open=x.md", "-"}, {}},
      {{"prog", ".md", "archive.md.bak", "name.", "", "dir/", "dir/..", "C:", "/"}, {}},
      // A drive is a name in the working folder here, and "\" separates nothing.
      {{"prog", "C:\\Docs\\Plan.Md", "C:/Docs/plan.markdown", "/abs/plan.markdown", "missing/doc.mD", "a.md/"},
       {"/w/d/C:\\Docs\\Plan.Md", "/w/d/C:/Docs/plan.markdown", "/abs/plan.markdown", "/w/d/missing/doc.mD",
        "/w/d/a.md/"}},
      {{"prog"}, {}},
      {{}, {}},
      // Not valid UTF-8: cannot be answered as JSON text, so it is left out.
      {{"prog", "bad\xFF.md", "\xC3\xA9t\xC3\xA9.md"}, {"/w/d/\xC3\xA9t\xC3\xA9.md"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(collect_startup_files(c.argv, "/w/d"), c.files) << testing::PrintToString(c.argv);
  // Without a working folder a relative path cannot be made absolute: the open names it as given.
  EXPECT_EQ(collect_startup_files({"prog", "docs/a.md", "/abs/b.md"}, ""),
            (std::vector<std::string>{"docs/a.md", "/abs/b.md"}));
}

TEST(StartupFiles, AbsolutePathsNameWhatTheShellsToolsWouldOpen) {
  // A real tree: the working folder holds a link to a folder elsewhere, and "link/.." is the
  // parent of the link's target, as for the kernel, not the working folder.
  const std::filesystem::path base =
      std::filesystem::temp_directory_path() / ("dreva-startup-" + std::to_string(getpid()));
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base / "work" / "docs");
  std::filesystem::create_directories(base / "elsewhere" / "deep");
  std::filesystem::create_directory_symlink(base / "elsewhere" / "deep", base / "work" / "link");
  std::ofstream(base / "work" / "file.md") << "x";
  std::filesystem::create_symlink(base / "work" / "file.md", base / "work" / "shown.md");
  const std::string b = base.string();
  const std::string work = b + "/work";

  struct Case {
    std::string path, working_folder, absolute;
  };
  const Case cases[] = {
      {"docs/sample.md", work, work + "/docs/sample.md"},
      {"./a.md", work, work + "/a.md"},
      {"docs//./b.md", work, work + "/docs/b.md"},
      {"../up.md", work, b + "/up.md"},
      {"docs/../../up.md", work, b + "/up.md"},
      {"link/../x.md", work, b + "/elsewhere/x.md"},
      {"link/../deep/./y.md", work, b + "/elsewhere/deep/y.md"},
      // Only the part up to the last ".." is resolved: a link's own name is kept for the window.
      {"docs/../shown.md", work, work + "/shown.md"},
      {"shown.md", work, work + "/shown.md"},
      // What does not exist is taken as written.
      {"gone/../new.md", work, work + "/new.md"},
      {"/../../root.md", work, "/root.md"},
      {b + "/work/link/../z.md", "", b + "/elsewhere/z.md"},
      // The shell expands "~"; one that reaches the program is a name like any other.
      {"~/notes.md", work, work + "/~/notes.md"},
      {"~/notes.md", "/", "/~/notes.md"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(absolute_startup_path(c.path, c.working_folder), c.absolute) << c.path << " in " << c.working_folder;
  std::filesystem::remove_all(base);
}

TEST(StartupFiles, MarkdownPathTest) {
  EXPECT_TRUE(is_markdown_path("a.MD"));
  EXPECT_TRUE(is_markdown_path("x/y.markdown"));
  EXPECT_FALSE(is_markdown_path("a.mdx"));
  EXPECT_FALSE(is_markdown_path("a.\xC4\xB0md"));
  EXPECT_FALSE(is_markdown_path("a.m\xC4\x8F"));
}

using bridge_test::Answered;
using bridge_test::call;

TEST(OwnCommands, MatchesTheFourNamesExactlyBehindTheAccessTable) {
  OwnCommands own({"prog", "a.md", "b.txt"}, "/w");
  const context::TableAccessPolicy policy(context::access_table());
  bridge_test::HeldWork worker;
  shell::bridge::CommandRouter router(policy, worker);
  router.install(own.commands());

  auto files = call(router, "get_startup_files", {{"ignored", 1}});
  ASSERT_TRUE(files.value.ok());
  EXPECT_EQ(std::get<json>(*files.value), json({"/w/a.md"}));
  EXPECT_EQ(call(router, "get_startup_files").value.ok(), true);  // same list every call

  struct Refusal {
    std::string name, message;
  };
  const Refusal refusals[] = {
      {"Get_startup_files", "Command Get_startup_files not allowed by ACL"},
      {"get_startup_file", "Command get_startup_file not allowed by ACL"},
      {"fs_bogus", "Command fs_bogus not allowed by ACL"},
      // Granted, but nothing handles it in this router.
      {"fs_read_file", "Command fs_read_file not found"},
      // Without a window the window commands cannot act.
      {"print_window", "the current webview is not the webview of a window"},
      {"open_devtools", "the current webview is not the webview of a window"},
  };
  for (const Refusal& r : refusals) {
    auto answer = call(router, r.name);
    ASSERT_TRUE(answer.called) << r.name;
    ASSERT_FALSE(answer.value.ok()) << r.name;
    EXPECT_EQ(answer.value.error(), r.message);
  }
  auto bad = call(router, "run_command", {{"command", "x"}});
  ASSERT_FALSE(bad.value.ok());
  EXPECT_EQ(bad.value.error(),
            "invalid args `args` for command `run_command`: command run_command missing required key args");
}

TEST(OwnCommands, ChildrenThatHangLeaveThePoolToFileAndSettingsWork) {
  // Twice as many hanging tools as the pool has threads; each waits for a flag file.
  const auto flag = std::filesystem::temp_directory_path() / ("dreva-hang-" + std::to_string(getpid()));
  std::filesystem::remove(flag);
  OwnCommands own({"prog"}, "/");
  const context::TableAccessPolicy policy(context::access_table());
  bridge_test::HeldWork worker;
  shell::bridge::CommandRouter router(policy, worker);
  router.install(own.commands());
  shell::WorkerPool pool(shell::kBlockingThreads);

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<shell::Result<shell::Answer>> answers;
  const std::size_t children = 2 * shell::kBlockingThreads;
  for (std::size_t i = 0; i < children; ++i)
    router.dispatch(shell::BridgeRequest{"run_command",
                                         {{"command", "sh"},
                                          {"args", {"-c", "while [ ! -e \"$0\" ]; do sleep 0.02; done; echo done", flag.string()}},
                                          {"cwd", ""},
                                          {"timeoutMs", 120000}},
                                         {}, "main", "dreva://app", nullptr},
                    [&](shell::Result<shell::Answer> a) {
                      std::lock_guard lock(mutex);
                      answers.push_back(std::move(a));
                      changed.notify_all();
                    });

  // A save queued behind them runs while every child still waits.
  std::promise<void> saved;
  pool.submit([&] { saved.set_value(); });
  saved.get_future().wait();
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(answers.empty());
  }

  std::ofstream(flag).put('\n');
  std::unique_lock lock(mutex);
  changed.wait(lock, [&] { return answers.size() == children; });
  for (const auto& answer : answers) {
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ(std::get<shell::JsonText>(*answer).text, R"({"stdout":"done\n","stderr":"","code":0})");
  }
  std::filesystem::remove(flag);
}

TEST(CommandRouter, MapsPageNamesToTableKeysAndNeverLogsArguments) {
  EXPECT_EQ(context::command_key_for(context::access_table(), "run_command"), "run_command");
  EXPECT_EQ(context::command_key_for(context::access_table(), "fs_read_text_file"), "fs.read_text_file");
  EXPECT_EQ(context::command_key_for(context::access_table(), "store_load"), "store.load");
  EXPECT_EQ(context::command_key_for(context::access_table(), "fs.read_file"), "fs.read_file");

  const context::TableAccessPolicy policy(context::access_table());
  bridge_test::HeldWork worker;
  shell::bridge::CommandRouter router(policy, worker);
  std::string log;
  router.set_log([&](std::string_view line) { log += std::string(line) + "\n"; });
  json seen;
  shell::bridge::Commands rows;
  rows.push_back({"store.set", shell::bridge::OnMainLoop{[&](const shell::bridge::Call& c) -> shell::Result<shell::Answer> {
                    seen = c.args;
                    return shell::Answer{json(nullptr)};
                  }}});
  router.install(std::move(rows));
  EXPECT_TRUE(call(router, "store_set", {{"key", "ai.apiKey"}, {"value", "sk-secret"}}).value.ok());
  EXPECT_EQ(seen["value"], "sk-secret");
  Answered refused;
  router.dispatch(shell::BridgeRequest{"credential_write", {{"value", "sk-secret"}}, {}, "other", "dreva://app", nullptr},
                  [&](shell::Result<shell::Answer> a) { refused.value = std::move(a); });
  EXPECT_FALSE(refused.value.ok());
  EXPECT_NE(log.find("credential_write"), std::string::npos);
  EXPECT_EQ(log.find("sk-secret"), std::string::npos);
}

}  // namespace
}  // namespace dreva::startup
