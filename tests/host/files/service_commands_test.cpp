// The bridge's one entry to the services: file commands on the worker pool with their own copy
// of the request, the others at once, unknown keys answered.

#include "shell/services/service_commands.hpp"

#include <gtest/gtest.h>

#include <deque>

#include "context/access_table.hpp"
#include "shell/desktop/scripted_dialogs.hpp"
#include "shell/schemes.hpp"
#include "tests/host/files/scratch_folder.hpp"

namespace dreva::files_test {
namespace {

using nlohmann::json;
using shell::files::CommandOutput;

// A clipboard whose owner answers when the test says so.
struct HeldClipboard final : shell::desktop::Clipboard {
  std::vector<std::function<void(shell::desktop::ClipboardImage)>> waiting;
  void read_image(std::function<void(shell::desktop::ClipboardImage)> done) override {
    waiting.push_back(std::move(done));
  }
};

struct NoWindow final : shell::desktop::WindowControl {
  void set_title(std::string_view) override {}
  void set_theme(std::optional<shell::desktop::Theme>) override {}
  void destroy() override {}
};

class ServiceCommandsTest : public ::testing::Test {
 protected:
  ServiceCommandsTest()
      : fs(program_check(scratch.path())),
        paths(folders_in(scratch.path()), "/home/u", scratch.path()),
        commands(fs, paths, [this](auto work, auto done) {
          queued.emplace_back(std::move(work), std::move(done));
        }) {}

  // Runs the queued blocking work, as the pool and then the main loop would.
  void drain() {
    while (!queued.empty()) {
      auto [work, done] = std::move(queued.front());
      queued.pop_front();
      done(work());
    }
  }

  ScratchFolder scratch;
  shell::files::FileSystem fs;
  shell::files::PathService paths;
  shell::desktop::ScriptedDialogs dialogs;
  NoWindow window;
  shell::desktop::AppInfo app{"0.1.7", nullptr};
  HeldClipboard clipboard;
  std::optional<shell::desktop::DesktopServices> desktop{
      shell::desktop::DesktopServices{dialogs, window, app, &clipboard}};
  std::deque<
      std::pair<std::function<shell::Result<CommandOutput>()>, shell::services::CommandReply>>
      queued;
  shell::services::ServiceCommands commands;
};

TEST_F(ServiceCommandsTest, FileCommandsRunOnTheWorkerWithTheirOwnCopy) {
  std::vector<shell::Result<CommandOutput>> answers;
  const auto keep = [&](shell::Result<CommandOutput> answer) {
    answers.push_back(std::move(answer));
  };
  {
    std::string body = "# kept after the request is gone";
    commands.call("fs.write_text_file", {{"path", scratch.at("a.md")}},
                  {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()}, desktop, keep);
    body.assign(body.size(), 'X');
  }
  EXPECT_TRUE(answers.empty()) << "nothing runs before the worker does";
  drain();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].ok());
  EXPECT_EQ(read_all(scratch.at("a.md")), "# kept after the request is gone");

  commands.call("app.version", json::object(), {}, desktop, keep);
  commands.call("path.resolve_directory", {{"directory", "home"}}, {}, desktop, keep);
  commands.call("no_such_command", json::object(), {}, desktop, keep);
  commands.call("window.set_title", {{"value", "x"}}, {}, std::nullopt, keep);
  ASSERT_EQ(answers.size(), 5u) << "the others answer at once";
  EXPECT_EQ(std::get<json>(*answers[1]), "0.1.7");
  EXPECT_EQ(std::get<json>(*answers[2]), "/home/u");
  EXPECT_EQ(answers[3].error(), "Command no_such_command not found");
  EXPECT_EQ(answers[4].error(), "Command window.set_title needs a window");
  // Keyed as the access table keys them; listening is the bridge's own command.
  EXPECT_TRUE(commands.handles("fs.read_dir"));
  EXPECT_FALSE(commands.handles("event.listen"));
  EXPECT_FALSE(commands.handles("fs_read_dir"));
}

TEST_F(ServiceCommandsTest, InstalledInTheBridgesRouterUnderTheTableKeys) {
  context::CommandRouter router(context::access_table());
  int lookups = 0;
  commands.install(router, [&](shell::Window*) {
    ++lookups;
    return desktop;
  });
  std::vector<shell::Result<shell::Answer>> answers;
  const auto call = [&](std::string name, json args) {
    shell::BridgeRequest request;
    request.command = std::move(name);
    request.args = std::move(args);
    request.window_label = "main";
    request.origin = std::string(shell::kAppOrigin);
    router.dispatch(std::move(request),
                    [&](shell::Result<shell::Answer> answer) { answers.push_back(answer); });
  };
  // The page's names reach the handlers registered under the keys.
  call("path_resolve_directory", {{"directory", "home"}});
  call("app_version", json::object());
  call("fs_exists", {{"path", scratch.at("none.md")}});
  ASSERT_EQ(answers.size(), 2u) << "the file command waits for the worker";
  drain();
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(std::get<json>(*answers[0]), "/home/u");
  EXPECT_EQ(std::get<json>(*answers[1]), "0.1.7");
  EXPECT_EQ(std::get<json>(*answers[2]), false);
  EXPECT_EQ(lookups, 3) << "each call asks for its window's services";
}

TEST_F(ServiceCommandsTest, ClipboardAnswersOnceItsOwnerHasInTheFormOfWhatItHolds) {
  context::CommandRouter router(context::access_table());
  commands.install(router, [&](shell::Window*) { return desktop; });
  std::vector<shell::Result<shell::Answer>> answers;
  const auto paste = [&] {
    shell::BridgeRequest request;
    request.command = "clipboard_read_image";
    request.args = json::object();
    request.window_label = "main";
    request.origin = std::string(shell::kAppOrigin);
    router.dispatch(std::move(request),
                    [&](shell::Result<shell::Answer> answer) { answers.push_back(answer); });
  };
  const shell::Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0};
  const std::vector<shell::desktop::ClipboardFile> files{{"/p/shot.png", "image/png"},
                                                         {"/p/a b.txt", "text/plain"}};
  for (int i = 0; i < 3; ++i) paste();
  EXPECT_TRUE(answers.empty()) << "nothing answers before the clipboard's owner";
  ASSERT_EQ(clipboard.waiting.size(), 3u);
  clipboard.waiting[0](png);
  clipboard.waiting[1](files);
  clipboard.waiting[2](std::monostate{});
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(std::get<shell::ByteVector>(*answers[0]), png) << "the image as raw bytes";
  EXPECT_EQ(std::get<json>(*answers[1]),
            json::parse(R"([{"path":"/p/shot.png","type":"image/png"},)"
                        R"({"path":"/p/a b.txt","type":"text/plain"}])"));
  EXPECT_EQ(std::get<json>(*answers[2]), json(nullptr));

  std::vector<shell::Result<CommandOutput>> direct;
  commands.call("clipboard.read_image", json::object(), {}, std::nullopt,
                [&](shell::Result<CommandOutput> answer) { direct.push_back(std::move(answer)); });
  ASSERT_EQ(direct.size(), 1u);
  EXPECT_EQ(direct[0].error(), "Command clipboard.read_image needs a window");
}

}  // namespace
}  // namespace dreva::files_test
