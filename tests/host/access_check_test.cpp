// Access decisions: which calls reach a handler, and what a refusal says.
#include <gtest/gtest.h>

#include "context/access_check.hpp"
#include "context/command_router.hpp"

namespace dreva::context {
namespace {

constexpr std::string_view kApp = "dreva://app";

struct CallCase {
  std::string_view command;
  std::string_view window;
  std::string_view origin;
  bool allowed;
};

// Names the case in test output.
void PrintTo(const CallCase& c, std::ostream* os) { *os << c.command << " from " << c.window << " at " << c.origin; }

class AccessDecision : public testing::TestWithParam<CallCase> {};

TEST_P(AccessDecision, GrantsOnlyListedCommandsToMainOnTheAppOrigin) {
  const CallCase& c = GetParam();
  shell::Result<Grant> grant = check_command(access_table(), c.command, {c.window, c.origin});
  EXPECT_EQ(grant.ok(), c.allowed) << c.command << " from " << c.window << " at " << c.origin;
  if (!c.allowed) {
    EXPECT_EQ(grant.error(), "Command " + std::string(c.command) + " not allowed by ACL");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, AccessDecision,
    testing::Values(CallCase{"get_startup_files", "main", kApp, true},
                    CallCase{"run_command", "main", kApp, true},
                    CallCase{"fs.read_text_file", "main", kApp, true},
                    CallCase{"credential.read", "main", kApp, true},
                    CallCase{"credential.delete", "main", kApp, true},
                    CallCase{"window.set_title", "main", kApp, true},
                    // Kinds of dialog and services the table does not grant.
                    CallCase{"dialog.ask", "main", kApp, false},
                    CallCase{"dialog.confirm", "main", kApp, false},
                    CallCase{"process.spawn", "main", kApp, false},
                    CallCase{"shell.execute", "main", kApp, false},
                    CallCase{"log.log", "main", kApp, false},
                    // Keys match byte for byte.
                    CallCase{"FS.read_file", "main", kApp, false},
                    CallCase{"fs.read_file ", "main", kApp, false},
                    CallCase{"fs", "main", kApp, false},
                    CallCase{"", "main", kApp, false}));

INSTANTIATE_TEST_SUITE_P(
    WindowLabels, AccessDecision,
    testing::Values(CallCase{"fs.read_file", "main2", kApp, false},
                    CallCase{"fs.read_file", "Main", kApp, false},
                    CallCase{"fs.read_file", "", kApp, false},
                    CallCase{"fs.read_file", "*", kApp, false},
                    CallCase{"get_startup_files", "settings", kApp, false}));

INSTANTIATE_TEST_SUITE_P(
    Origins, AccessDecision,
    testing::Values(CallCase{"fs.read_file", "main", "http://localhost:1420", false},
                    CallCase{"fs.read_file", "main", "https://example.com", false},
                    CallCase{"fs.read_file", "main", "dreva://app.evil", false},
                    CallCase{"fs.read_file", "main", "dreva://APP", false},
                    CallCase{"fs.read_file", "main", "dreva-file://app", false},
                    CallCase{"fs.read_file", "main", "null", false},
                    CallCase{"fs.read_file", "main", "", false}));

TEST(AccessTable, GrantsEveryListedKeyToMainAndNoOtherWindow) {
  for (const CommandEntry& entry : access_table().commands) {
    EXPECT_TRUE(check_command(access_table(), entry.key, {"main", kApp}).ok()) << entry.key;
    EXPECT_FALSE(check_command(access_table(), entry.key, {"other", kApp}).ok()) << entry.key;
  }
}

TEST(AccessTable, CarriesTheScopeEachHandlerMustApply) {
  struct ScopeCase {
    std::string_view command;
    std::vector<std::uint64_t> scope_ids;
    bool file_system;
  };
  for (const ScopeCase& c : {ScopeCase{"http.fetch", {1}, false},
                             ScopeCase{"http.fetch_cancel", {2}, false},
                             ScopeCase{"http.fetch_send", {3}, false},
                             ScopeCase{"http.fetch_read_body", {4}, false},
                             ScopeCase{"http.fetch_cancel_body", {5}, false},
                             ScopeCase{"fs.write_file", {}, true},
                             ScopeCase{"fs.stat", {}, true},
                             ScopeCase{"store.save", {}, false},
                             ScopeCase{"run_command", {}, false}}) {
    shell::Result<Grant> grant = check_command(access_table(), c.command, {"main", kApp});
    ASSERT_TRUE(grant.ok()) << c.command;
    EXPECT_EQ(grant->command_scope_ids, c.scope_ids) << c.command;
    EXPECT_EQ(grant->file_system_scope, c.file_system) << c.command;
  }
}

TEST(CommandRouter, RefusesBeforeAnyHandlerAndReportsGrantedKeysWithoutHandler) {
  CommandRouter router(access_table());
  int calls = 0;
  nlohmann::json seen_args;
  router.add("get_startup_files", [&](const nlohmann::json& args, const Grant&) {
    ++calls;
    seen_args = args;
    return shell::Result<nlohmann::json>(nlohmann::json::array({"a.md"}));
  });
  router.add("dialog.ask", [&](const nlohmann::json&, const Grant&) {
    ++calls;
    return shell::Result<nlohmann::json>(nlohmann::json(true));
  });

  shell::Result<nlohmann::json> refused = router.dispatch("dialog.ask", {"main", kApp}, {});
  EXPECT_EQ(refused.error(), "Command dialog.ask not allowed by ACL");
  shell::Result<nlohmann::json> foreign =
      router.dispatch("get_startup_files", {"main", "https://example.com"}, {});
  EXPECT_EQ(foreign.error(), "Command get_startup_files not allowed by ACL");
  EXPECT_EQ(calls, 0);

  shell::Result<nlohmann::json> missing = router.dispatch("open_devtools", {"main", kApp}, {});
  EXPECT_EQ(missing.error(), "Command open_devtools not found");

  shell::Result<nlohmann::json> answered =
      router.dispatch("get_startup_files", {"main", kApp}, {{"x", 1}});
  ASSERT_TRUE(answered.ok());
  EXPECT_EQ(*answered, nlohmann::json::array({"a.md"}));
  EXPECT_EQ(seen_args, (nlohmann::json{{"x", 1}}));
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace dreva::context
