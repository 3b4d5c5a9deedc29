// The bridge's one entry to the services: file commands on the worker pool with their own copy
// of the request, the others at once, unknown keys answered.

#include "shell/services/service_commands.hpp"

#include <gtest/gtest.h>

#include "context/access_check.hpp"
#include "shell/desktop/scripted_dialogs.hpp"
#include "tests/host/bridge_calls.hpp"
#include "tests/host/files/scratch_folder.hpp"

namespace dreva::files_test {
namespace {

using nlohmann::json;
using bridge_test::Answered;

// A clipboard whose owner answers when the test says so.
struct HeldClipboard final : shell::desktop::Clipboard {
  // Holds the callbacks in order of request, so a test can count pending reads and answer each by
  // index.
  std::vector<std::function<void(shell::desktop::ClipboardImage)>> waiting;
  void read_image(std::function<void(shell::desktop::ClipboardImage)> done) override {
    waiting.push_back(std::move(done));
  }
};

// Accepts window calls without effect, so the commands can run where there is no display.
struct NoWindow final : shell::desktop::WindowControl {
  void set_title(std::string_view) override {}
  void set_theme(std::optional<shell::desktop::Theme>) override {}
  void destroy() override {}
};

class ServiceCommandsTest : public ::testing::Test {
 protected:
  ServiceCommandsTest()
      : fs(program_check(scratch.path())),
        paths(folders_in(scratch.path()), "/home/u", scratch.path()) {
    router.set_log([](std::string_view) {});
    // The services are looked up on each call and not stored in the rows, which is why resetting
    // `desktop` later takes effect at once. `lookups` counts how often that happens.
    router.install(shell::services::service_commands(fs, paths, [this](shell::Window*) {
      ++lookups;
      return desktop;
    }));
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
  int lookups = 0;
  const context::TableAccessPolicy policy{context::access_table()};
  bridge_test::HeldWork worker;
  // Declared after `policy` and `worker`, which it is built from, so both exist before it and go
  // after it.
  shell::bridge::CommandRouter router{policy, worker};
};

TEST_F(ServiceCommandsTest, FileCommandsRunOnTheWorkerWithTheirOwnCopy) {
  Answered written;
  {
    // The text lives only in this block, while the write runs at `drain` below. The command must
    // therefore hold its own copy of the body.
    const std::string body = "# kept after the request is gone";
    bridge_test::call_into(router, written, "fs_write_text_file", {{"path", scratch.at("a.md")}},
                           shell::ByteVector(body.begin(), body.end()));
  }
  EXPECT_FALSE(written.called) << "nothing runs before the worker does";
  worker.drain();
  ASSERT_TRUE(written.value.ok()) << written.value.error();
  EXPECT_EQ(read_all(scratch.at("a.md")), "# kept after the request is gone");

  // The page's names reach the rows under the table keys; the others answer at once.
  const Answered home = bridge_test::call(router, "path_resolve_directory", {{"directory", "home"}});
  const Answered version = bridge_test::call(router, "app_version");
  Answered exists;
  bridge_test::call_into(router, exists, "fs_exists", {{"path", scratch.at("none.md")}});
  EXPECT_FALSE(exists.called) << "the file command waits for the worker";
  worker.drain();
  EXPECT_EQ(std::get<json>(*home.value), "/home/u");
  EXPECT_EQ(std::get<json>(*version.value), "0.1.7");
  ASSERT_TRUE(exists.value.ok()) << exists.value.error();
  EXPECT_EQ(std::get<json>(*exists.value), false);
  // Of the commands so far only `app_version` asked for them; resolving a folder, writing and
  // testing for a file did not.
  EXPECT_EQ(lookups, 1) << "only the window commands ask for the window's services";

  // From here the lookup yields nothing, and the window command must answer with an error and not
  // go on without a window.
  desktop.reset();
  EXPECT_EQ(bridge_test::call(router, "window_set_title", {{"value", "x"}}).value.error(),
            "Command window.set_title needs a window");
}

TEST_F(ServiceCommandsTest, EveryRowIsUnderAKeyTheTableGrants) {
  // A row under any other key could never be reached.
  for (const shell::bridge::Command& row :
       shell::services::service_commands(fs, paths, nullptr))
    EXPECT_TRUE(context::check_command(context::access_table(), row.key, {"main", shell::kAppOrigin}).ok())
        << row.key;
}

TEST_F(ServiceCommandsTest, ClipboardAnswersOnceItsOwnerHasInTheFormOfWhatItHolds) {
  std::vector<shell::Result<shell::Answer>> answers;
  // Dispatches directly with a callback that appends to `answers`, so a command answering twice
  // would show up as an extra entry.
  const auto paste = [&] {
    shell::BridgeRequest request;
    request.command = "clipboard_read_image";
    request.args = json::object();
    request.window_label = "main";
    request.origin = std::string(shell::kAppOrigin);
    router.dispatch(std::move(request),
                    [&](shell::Result<shell::Answer> answer) { answers.push_back(answer); });
  };
  // The trailing zero byte shows that the image is passed on by length and not as a C string.
  const shell::Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0};
  const std::vector<shell::desktop::ClipboardFile> files{{"/p/shot.png", "image/png"},
                                                         {"/p/a b.txt", "text/plain"}};
  for (int i = 0; i < 4; ++i) paste();
  EXPECT_TRUE(answers.empty()) << "nothing answers before the clipboard's owner";
  // Also guards the indexing below: each paste must have left its own callback.
  ASSERT_EQ(clipboard.waiting.size(), 4u);
  clipboard.waiting[0](png);
  clipboard.waiting[1](files);
  clipboard.waiting[2](std::monostate{});
  clipboard.waiting[3](shell::desktop::UndeliveredImage{});
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(std::get<shell::ByteVector>(*answers[0]), png) << "the image as raw bytes";
  EXPECT_EQ(std::get<json>(*answers[1]),
            json::parse(R"([{"path":"/p/shot.png","type":"image/png"},)"
                        R"({"path":"/p/a b.txt","type":"text/plain"}])"));
  // An empty clipboard is a success with JSON null, which keeps it apart from the error in the
  // next check.
  EXPECT_EQ(std::get<json>(*answers[2]), json(nullptr));
  EXPECT_EQ(answers[3].error(), shell::desktop::kUndeliveredImageMessage)
      << "an offered image that never came is told, not taken for no image";

  desktop.reset();
  EXPECT_EQ(bridge_test::call(router, "clipboard_read_image").value.error(),
            "Command clipboard.read_image needs a window");
}

}  // namespace
}  // namespace dreva::files_test
