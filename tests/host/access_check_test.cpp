// Access decisions: which calls reach a handler, and what a refusal says.
#include <gtest/gtest.h>

#include "context/access_check.hpp"
#include "tests/host/bridge_calls.hpp"

namespace dreva::context {
namespace {

// Tests command access in two steps. First check_command runs on its own over tables of key,
// window and origin, where a grant needs the right value in all three. Then the access table is
// walked for the windows and scopes it gives. Last, a CommandRouter gets a policy over the same
// table and four recording rows, to show that a refusal comes before any handler and that each
// kind of row answers at its own time.
constexpr std::string_view kApp = "dreva://app";

// One request and the decision expected for it. The views point at string literals, which live as
// long as the program, so cases can be copied freely; a view of a temporary string would dangle
// before the test runs.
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
    // The refusal repeats the key exactly as it was asked for: "dialog.ask" gives "Command
    // dialog.ask not allowed by ACL", and the empty key leaves two spaces after "Command".
    EXPECT_EQ(grant.error(), "Command " + std::string(c.command) + " not allowed by ACL");
  }
}

// Window and origin stay at accepted values here, so the key alone decides. The near misses differ
// from a listed style of key by case, by a trailing space or by being only its first part.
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

// Only "main" itself is accepted. The star is tried as a window's own label, where it must count
// as plain text and not as a pattern.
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

// Walks the table itself, so a newly added key is covered without touching this test. A key meant
// for a second window would make the second expectation fail.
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
  // An empty id list is an expectation too: the grant must carry no command scope. The file system
  // flag is separate, so fs.stat has the flag and no ids, while http.fetch has id 1 and no flag.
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
    // Stops the test on a refusal, since the lines below read through the grant, which exists only
    // on success.
    ASSERT_TRUE(grant.ok()) << c.command;
    EXPECT_EQ(grant->command_scope_ids, c.scope_ids) << c.command;
    EXPECT_EQ(grant->file_system_scope, c.file_system) << c.command;
  }
}

TEST(CommandRouter, RefusesBeforeAnyHandlerAndRunsEachRowWhereItSays) {
  using shell::bridge::AnswersLater;
  using shell::bridge::Call;
  using shell::bridge::OnMainLoop;
  using shell::bridge::OnWorker;
  using bridge_test::Answered;
  // The policy, the held work and the router are declared in this order so that the router, which
  // uses the other two, is destroyed first.
  const TableAccessPolicy policy(access_table());
  bridge_test::HeldWork worker;
  shell::bridge::CommandRouter router(policy, worker);
  router.set_log([](std::string_view) {});
  // Counts entries into every row's handler. The rows capture these locals by reference, so the
  // locals must stay alive as long as the router can call a row.
  int calls = 0;
  nlohmann::json seen_args;
  std::string seen_key;
  shell::Responder later;
  shell::bridge::Commands rows;
  rows.push_back({"get_startup_files", OnMainLoop{[&](const Call& call) -> shell::Result<shell::Answer> {
                    ++calls;
                    seen_args = call.args;
                    seen_key = call.key;
                    return shell::Answer{nlohmann::json::array({"a.md"})};
                  }}});
  // This row is installed although the table does not grant its key. The refusal below therefore
  // comes from the policy and not from a lookup that found no row.
  rows.push_back({"dialog.ask", OnMainLoop{[&](const Call&) -> shell::Result<shell::Answer> {
                    ++calls;
                    return shell::Answer{nlohmann::json(true)};
                  }}});
  // Runs in two stages: this outer function checks the arguments during the dispatch and may
  // refuse, and the work it returns runs only when the held queue is drained.
  rows.push_back({"fs.stat", OnWorker{[&](const Call& call) -> shell::Result<shell::bridge::BlockingWork> {
                    ++calls;
                    if (call.args.contains("refuse")) return shell::Error{"bad path"};
                    // The path is copied into the work, because the work runs after the dispatch
                    // has returned and must not depend on the call's arguments.
                    return shell::bridge::BlockingWork(
                        [path = call.args.value("path", "")]() -> shell::Result<shell::Answer> {
                          return shell::Answer{nlohmann::json(path)};
                        });
                  }}});
  rows.push_back({"dialog.open", AnswersLater{[&](const Call&, shell::Responder respond) {
                    ++calls;
                    later = std::move(respond);
                  }}});
  router.install(std::move(rows));

  struct Case {
    std::string name;
    std::string window;
    std::string origin;
    std::string error;
  };
  // Calls use the page's spelling with underscores, while rows and table use dots. The error
  // repeats the page's spelling, so the row "dialog.ask" is refused as "dialog_ask".
  const Case refusals[] = {
      {"dialog_ask", "main", std::string(kApp), "Command dialog_ask not allowed by ACL"},
      {"get_startup_files", "main", "https://example.com", "Command get_startup_files not allowed by ACL"},
      {"fs_stat", "other", std::string(kApp), "Command fs_stat not allowed by ACL"},
      // Granted, but no row holds it.
      {"open_devtools", "main", std::string(kApp), "Command open_devtools not found"},
  };
  for (const Case& c : refusals) {
    Answered answer;
    bridge_test::call_into(router, answer, c.name, {}, {}, c.window, c.origin);
    // A refusal must arrive before the dispatch returns. Without this check a silent router would
    // only show up as the placeholder text "unanswered".
    ASSERT_TRUE(answer.called) << c.name;
    EXPECT_EQ(answer.value.error(), c.error) << c.name;
  }
  EXPECT_EQ(calls, 0);

  Answered answered = bridge_test::call(router, "get_startup_files", {{"x", 1}});
  ASSERT_TRUE(answered.value.ok());
  EXPECT_EQ(std::get<nlohmann::json>(*answered.value), nlohmann::json::array({"a.md"}));
  EXPECT_EQ(seen_args, (nlohmann::json{{"x", 1}}));
  EXPECT_EQ(seen_key, "get_startup_files");

  // A worker row answers once its work has run; an error while preparing answers at once.
  Answered stat;
  bridge_test::call_into(router, stat, "fs_stat", {{"path", "/a.md"}});
  EXPECT_FALSE(stat.called);
  // Refused while preparing, so no work is queued: the held count stays at 1, which is the earlier
  // stat call.
  Answered refused = bridge_test::call(router, "fs_stat", {{"refuse", true}});
  EXPECT_EQ(refused.value.error(), "bad path");
  EXPECT_EQ(worker.waiting(), 1u);
  worker.drain();
  ASSERT_TRUE(stat.value.ok());
  EXPECT_EQ(std::get<nlohmann::json>(*stat.value), "/a.md");

  // A row that answers later keeps the responder.
  Answered opened;
  bridge_test::call_into(router, opened, "dialog_open");
  EXPECT_FALSE(opened.called);
  ASSERT_TRUE(later);
  later(shell::Answer{nlohmann::json("/picked.md")});
  ASSERT_TRUE(opened.value.ok());
  EXPECT_EQ(std::get<nlohmann::json>(*opened.value), "/picked.md");
  // One call of get_startup_files, two of fs.stat, including the one that refused, and one of
  // dialog.open make 4. The dialog.ask row adds nothing.
  EXPECT_EQ(calls, 4);
}

}  // namespace
}  // namespace dreva::context
