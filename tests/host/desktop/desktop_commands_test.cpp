// The dialog, window, event and app commands: arguments, answers and the order of effects.

#include "shell/desktop/desktop_commands.hpp"

#include <gtest/gtest.h>

#include "shell/desktop/scripted_dialogs.hpp"

namespace dreva::desktop_test {
namespace {

using namespace shell::desktop;
using nlohmann::json;

// Runs each desktop command through its table entry against scripted dialogs and a window that
// only records. The fixture's call finds the command by key, passes the services and turns the
// result into JSON. Window effects and replies go into one shared log, so a test can check their
// order as well as their content.
struct RecordingWindow final : WindowControl {
  std::vector<std::string> log;
  void set_title(std::string_view title) override { log.push_back("title " + std::string(title)); }
  void set_theme(std::optional<Theme> theme) override {
    log.push_back(!theme ? "theme follow" : *theme == Theme::Dark ? "theme dark" : "theme light");
  }
  void destroy() override { log.push_back("destroy"); }
};

class DesktopCommandsTest : public ::testing::Test {
 protected:
  // Answers of one call: the JSON or "error: TEXT"; every call must answer exactly once.
  json call(std::string_view key, const json& args) {
    std::vector<json> answers;
    // Does not stop at the first match: a key listed twice would answer twice and an unknown key
    // not at all, and both fail the count below.
    for (const auto& command : desktop_commands()) {
      if (command.key != key) continue;
      // The callback writes to locals by reference and the answers are read right after the loop,
      // so commands must answer before run returns.
      command.run(services, args, [&](shell::Result<json> answer) {
        window.log.push_back("reply");
        answers.push_back(answer.ok() ? *answer : json("error: " + answer.error()));
      });
    }
    EXPECT_EQ(answers.size(), 1u) << key;
    return answers.empty() ? json() : answers.front();
  }

  ScriptedDialogs dialogs;
  RecordingWindow window;
  AppInfo app{"0.1.7", [] { return std::optional<std::uint64_t>(42); }};
  // Declared last because members are built in order and this one is made from the three above.
  DesktopServices services{dialogs, window, app};
};

TEST_F(DesktopCommandsTest, DialogAnswersArriveInThePagesForm) {
  const json md_filter = {
      {"filters", {{{"name", "Markdown"}, {"extensions", {"md", "markdown"}}}}}};
  // Each scripted answer is queued just before the call that uses it. A call with nothing queued
  // gets the dialog's outcome for being closed: null for a file dialog, "No" for a YesNo message.
  dialogs.push_answer("/docs/a.md");
  EXPECT_EQ(call("dialog.open", {{"options", md_filter}}), "/docs/a.md");
  dialogs.push_answer(json::array({"/a.md", "/b.md"}));
  EXPECT_EQ(call("dialog.open", {{"options", {{"multiple", true}}}}), json({"/a.md", "/b.md"}));
  dialogs.push_answer(nullptr);
  EXPECT_EQ(call("dialog.open", {{"options", {{"directory", true}}}}), json(nullptr));
  dialogs.push_answer("/out/export.html");
  EXPECT_EQ(call("dialog.save", {{"options", {{"defaultPath", "export.html"}}}}),
            "/out/export.html");
  EXPECT_EQ(call("dialog.save", {{"options", json::object()}}), json(nullptr)) << "cancelled";

  EXPECT_EQ(
      call("dialog.message", {{"message", "HTML 已导出"}, {"title", "导出成功"}, {"kind", "info"}}),
      "Ok");
  dialogs.push_answer("Yes");
  EXPECT_EQ(
      call("dialog.message", {{"message", "丢弃？"}, {"kind", "warning"}, {"buttons", "YesNo"}}),
      "Yes");
  EXPECT_EQ(call("dialog.message", {{"message", "丢弃？"}, {"buttons", "YesNo"}}), "No")
      << "closed without an answer";
  // Three open, two save and three message dialogs make 8. Counting from 0, index 2 is the
  // directory choice and index 3 the first save.
  ASSERT_EQ(dialogs.shown().size(), 8u);
  EXPECT_EQ(dialogs.shown()[2]["directory"], true);
  EXPECT_EQ(dialogs.shown()[3]["defaultPath"], "export.html");
}

TEST_F(DesktopCommandsTest, MalformedDialogArgumentsAreRefusedBeforeAnyDialog) {
  // Each case breaks one rule: a wrong type at some depth, a filter without extensions, a missing
  // message, or a kind or button set outside the accepted names.
  const std::pair<std::string_view, json> cases[] = {
      {"dialog.open", {{"options", "x"}}},
      {"dialog.open", {{"options", {{"multiple", "yes"}}}}},
      {"dialog.open", {{"options", {{"filters", {{{"name", "A"}}}}}}}},
      {"dialog.open", {{"options", {{"filters", {{{"name", "A"}, {"extensions", {1}}}}}}}}},
      {"dialog.save", {{"options", {{"defaultPath", 3}}}}},
      {"dialog.message", json::object()},
      {"dialog.message", {{"message", "m"}, {"kind", "question"}}},
      {"dialog.message", {{"message", "m"}, {"buttons", "OkCancel"}}},
  };
  for (const auto& [key, args] : cases) {
    const json answer = call(key, args);
    // Checked first, since reading a non-string value as a string throws.
    ASSERT_TRUE(answer.is_string()) << args;
    EXPECT_TRUE(answer.get<std::string>().starts_with("error: invalid args")) << answer;
  }
  // A refusal that came after the dialog was shown would leave an entry here.
  EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(DesktopCommandsTest, WindowCommands) {
  EXPECT_EQ(call("window.set_title", {{"value", "• a.md — Dreva Markdown"}}), json(nullptr));
  EXPECT_EQ(call("window.set_theme", {{"value", nullptr}}), json(nullptr));
  EXPECT_EQ(call("window.set_theme", {{"value", "dark"}}), json(nullptr));
  EXPECT_EQ(call("window.set_theme", {{"value", "light"}}), json(nullptr));
  // Theme names match by case, so "Dark" is refused. The error uses the page's name for the
  // command, window_set_theme, and not the dotted key.
  EXPECT_EQ(call("window.set_theme", {{"value", "Dark"}}),
            "error: invalid args `value` for command `window_set_theme`: expected null, \"light\" "
            "or \"dark\"");
  EXPECT_EQ(call("window.set_title", {{"value", 1}}),
            "error: invalid args `value` for command `window_set_title`: expected a text");
  EXPECT_EQ(call("window.destroy", json::object()), json(nullptr));
  // Seven calls give seven replies but only five effects. After "theme light" and its reply come
  // two bare replies from the refused calls, then the reply to destroy, and the destroy itself
  // last.
  EXPECT_EQ(window.log,
            (std::vector<std::string>{"title • a.md — Dreva Markdown", "reply", "theme follow",
                                      "reply", "theme dark", "reply", "theme light", "reply",
                                      "reply", "reply", "reply", "destroy"}))
      << "the destroy answers the page before the window goes";
}

// Listening is the bridge's own event.listen and event.unlisten; the app commands are here.
TEST_F(DesktopCommandsTest, AppCommands) {
  EXPECT_EQ(call("app.version", json::object()), "0.1.7");
  EXPECT_EQ(call("app.default_window_icon", json::object()), 42);
  // The resource function is optional: with none set, the command answers null instead of calling
  // it. The change reaches the command through the services, so they must refer to this object and
  // not hold a copy.
  app.default_icon_resource = nullptr;
  EXPECT_EQ(call("app.default_window_icon", json::object()), json(nullptr));
}

}  // namespace
}  // namespace dreva::desktop_test
