// The services' commands behind the access table: every key granted to "main" only, refused
// before any handler, blocking credential calls off the main thread, HTTP under its scope.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "shell/credential_commands.hpp"
#include "shell/gtk/glib_scheduler.hpp"
#include "shell/http_commands.hpp"
#include "shell/pool_blocking_runner.hpp"
#include "shell/soup/soup_http_client.hpp"
#include "shell/store/settings_store_commands.hpp"
#include "context/access_check.hpp"
#include "shell/bridge/command_router.hpp"
#include "src/lib/host_service_set.hpp"
#include "tests/host/services/temp_folder.hpp"

namespace dreva::startup {
namespace {

using Json = nlohmann::json;
// Sends the settings, credential and HTTP commands through the CommandRouter with the window label
// and origin a page's call would carry. One helper takes answers that arrive during dispatch, the
// other turns the GLib main loop until a worker's answer is delivered. The fixture fills a service
// set over a temporary folder, a pool of two workers and one shared resource table, with
// credentials kept in memory. Thread ids noted along the way show where work ran and where it was
// answered. The last test lets make_host_service_set build the services and checks the file left
// after they are gone.
constexpr std::string_view kApp = "dreva://app";

// A call whose row answers on the main loop, as JSON.
shell::Result<Json> call_now(shell::bridge::CommandRouter& router, std::string_view command,
                             context::Caller caller, const Json& args) {
  std::optional<shell::Result<shell::CommandAnswer>> answer;
  router.dispatch(shell::BridgeRequest{std::string(command), args, {}, std::string(caller.window_label),
                                       std::string(caller.origin), nullptr},
                  [&](shell::Result<shell::CommandAnswer> a) { answer.emplace(std::move(a)); });
  // The optional is filled only if the callback ran inside dispatch, so a row that answers later
  // shows up here as an error instead of an empty read.
  if (!answer) return shell::Error{"not answered at once"};
  if (!*answer) return shell::Error{answer->error()};
  // std::get throws if the handler answered with something other than JSON.
  return std::get<Json>(**answer);
}

// Remembers the secret in memory and the thread each call ran on.
class MemoryCredentials final : public shell::CredentialStore {
 public:
  shell::Result<std::optional<std::string>> read() override {
    thread = std::this_thread::get_id();
    return secret;
  }
  shell::Result<shell::Done> write(std::string_view value) override {
    ++writes;
    thread = std::this_thread::get_id();
    secret = std::string(value);
    return shell::done;
  }
  shell::Result<shell::Done> remove() override {
    secret.reset();
    return shell::done;
  }
  std::optional<std::string> secret;
  // Atomic because a worker counts while the test's thread reads. The thread id below is atomic
  // for the same reason.
  std::atomic<int> writes{0};
  std::atomic<std::thread::id> thread;
};

class ServiceCommandsTest : public testing::Test {
 protected:
  ServiceCommandsTest() {
    // Made before the settings service, which is given a plain pointer to it. The blocking runner
    // on the next line likewise has to exist before the settings options use it.
    services_.scheduler = std::make_unique<shell::gtk::GlibScheduler>();
    services_.blocking = std::make_unique<shell::PoolBlockingRunner>(pool_);
    services_.settings =
        std::make_unique<shell::SettingsStoreService>(shell::SettingsStoreServiceOptions{
            .data_folder = folder_.path(),
            .scheduler = services_.scheduler.get(),
            .before_rename = [this](const std::string&) -> shell::Result<shell::Done> {
              // The hook runs on the thread that writes the file, just before the rename, so it
              // shows whether a save left the main thread.
              written_on_ = std::this_thread::get_id();
              return shell::done;
            },
            .in_background = run_in_background(*services_.blocking),
        },
        resources_);
    auto credentials = std::make_unique<MemoryCredentials>();
    // The plain pointer is taken before ownership moves into the set, and stays valid as long as
    // services_ holds the store.
    credentials_ = credentials.get();
    services_.credentials = std::move(credentials);
    services_.http = shell::soup::make_soup_http_client(resources_);
    // Done last, when all the services of the set are in place for the rows to use.
    router_.install(service_set_commands(services_, context::access_table()));
  }

  // Sends one call from the app's own origin and waits for its answer. It serves rows that answer
  // at once as well, since the loop below then ends before its first turn.
  shell::Result<shell::CommandAnswer> call_async(std::string_view command, std::string_view window,
                                                 const Json& args) {
    std::optional<shell::Result<shell::CommandAnswer>> answer;
    shell::BridgeRequest request;
    request.command = std::string(command);
    request.args = args;
    request.window_label = std::string(window);
    request.origin = std::string(kApp);
    router_.dispatch(std::move(request), [&](shell::Result<shell::CommandAnswer> a) {
      answered_on_ = std::this_thread::get_id();
      answer.emplace(std::move(a));
    });
    // Waits at most ten seconds. The loop is turned without blocking, so the deadline is still
    // checked when nothing is ready to run.
    const gint64 give_up = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!answer && g_get_monotonic_time() < give_up) g_main_context_iteration(nullptr, FALSE);
    if (!answer) return shell::Error{"no answer"};
    return std::move(*answer);
  }

  testing_support::TempFolder folder_;
  // Members are destroyed in reverse order: the router goes before the policy and runner it was
  // built with, the services before the resource table, and the pool and folder after them.
  shell::WorkerPool pool_{2};
  shell::ResourceTable resources_;
  HostServiceSet services_;
  MemoryCredentials* credentials_ = nullptr;
  const context::TableAccessPolicy policy_{context::access_table()};
  shell::PoolBlockingRunner blocking_{pool_};
  shell::bridge::CommandRouter router_{policy_, blocking_};
  std::thread::id answered_on_;
  std::atomic<std::thread::id> written_on_;
};

TEST_F(ServiceCommandsTest, EveryServiceCommandIsGrantedToMainAndHandled) {
  // Keys come from the three command tables themselves, so a row added to one of them without a
  // grant fails this test.
  std::vector<std::string_view> keys;
  for (const auto& c : shell::settings_store_commands()) keys.push_back(c.key);
  for (const auto& c : shell::credential_commands()) keys.push_back(c.key);
  for (const auto& c : shell::http_commands()) keys.push_back(c.key);
  for (std::string_view key : keys) {
    EXPECT_TRUE(context::check_command(context::access_table(), key, {"main", kApp}).ok()) << key;
    // The origin is the right one here; only the window label differs, so the label alone must be
    // enough to refuse.
    EXPECT_FALSE(context::check_command(context::access_table(), key, {"other", kApp}).ok()) << key;
    // Through the bridge's entry, as the page calls it: answered by a handler, sync or not.
    shell::Result<shell::CommandAnswer> answer = call_async(key, "main", nullptr);
    // The arguments are null, so a handler may well refuse them with an error of its own. Only a
    // "not found" answer counts as a key without a handler.
    EXPECT_TRUE(answer.ok() || answer.error().find("not found") == std::string::npos) << key;
  }
}

TEST_F(ServiceCommandsTest, RefusesOtherWindowsBeforeAnyHandlerRuns) {
  shell::Result<shell::CommandAnswer> refused =
      call_async("credential_write", "settings", {{"value", "sk-1"}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Command credential_write not allowed by ACL");
  // No write was counted, so the refusal came before the credential store was touched.
  EXPECT_EQ(credentials_->writes, 0);

  // Now the window is right and the origin is foreign. The same call from the app's origin
  // succeeds below, which shows that the origin alone made the difference.
  shell::Result<Json> load = call_now(router_, "store_load", {"main", "https://evil.example"}, {{"path", "dreva-config.json"}});
  EXPECT_EQ(load.error(), "Command store_load not allowed by ACL");
  ASSERT_TRUE(
      call_now(router_, "store_load", {"main", kApp}, {{"path", "dreva-config.json"}})
          .ok());
}

TEST_F(ServiceCommandsTest, RunsCredentialCallsOnAWorkerAndAnswersOnTheMainThread) {
  ASSERT_TRUE(call_async("credential_write", "main", {{"value", "sk-1"}}).ok());
  // The store noted the thread it ran on, which must be a worker, while the answer's callback
  // below must run on the thread that turns the loop.
  EXPECT_NE(credentials_->thread.load(), std::this_thread::get_id());
  EXPECT_EQ(answered_on_, std::this_thread::get_id());
  shell::Result<shell::CommandAnswer> read = call_async("credential_read", "main", Json::object());
  ASSERT_TRUE(read.ok()) << read.error();
  // The read finds what the first call wrote, so both calls reached the same store.
  EXPECT_EQ(std::get<Json>(*read), "sk-1");
}

TEST_F(ServiceCommandsTest, WritesSettingsFilesOnAWorker) {
  shell::Result<Json> rid =
      call_now(router_, "store_load", {"main", kApp}, {{"path", "dreva-config.json"}});
  ASSERT_TRUE(rid.ok()) << rid.error();
  const std::string file = folder_.file("dreva-config.json");
  // Changes only the store in memory, so it is answered at once. The file is written by the save
  // that follows.
  ASSERT_TRUE(call_now(router_, "store_set", {"main", kApp},
                            {{"rid", *rid}, {"key", "a"}, {"value", 1}})
                  .ok());
  shell::Result<shell::CommandAnswer> saved =
      call_async("store_save", "main", {{"rid", *rid}});
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_NE(written_on_.load(), std::this_thread::get_id());
  EXPECT_EQ(answered_on_, std::this_thread::get_id());
  EXPECT_EQ(Json::parse(testing_support::read_text(file)), (Json{{"a", 1}}));
  // Id 99 was never handed out. The save has to answer with an error rather than leave the caller
  // waiting.
  EXPECT_FALSE(call_async("store_save", "main", {{"rid", 99}}).ok());

  // The auto-save after a change writes there too.
  written_on_ = std::thread::id();
  ASSERT_TRUE(call_now(router_, "store_set", {"main", kApp},
                            {{"rid", *rid}, {"key", "b"}, {"value", 2}})
                  .ok());
  // The written thread id was set back to the empty one above, so any other value means a new
  // write. No answer announces an auto-save, hence the wait on the id itself.
  const gint64 give_up = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
  while (written_on_.load() == std::thread::id() && g_get_monotonic_time() < give_up)
    g_main_context_iteration(nullptr, FALSE);
  // Kept apart from the next check because the empty id also differs from this thread's, so a
  // timeout would pass there unnoticed.
  EXPECT_NE(written_on_.load(), std::thread::id());
  EXPECT_NE(written_on_.load(), std::this_thread::get_id());
}

TEST_F(ServiceCommandsTest, AppliesTheGrantsUrlScopeToHttpRequests) {
  const Json args = {{"method", "GET"}, {"headers", Json::array()}, {"body", nullptr}};
  Json outside = args;
  outside["url"] = "http://example.com/";
  // The command is granted to this window, yet the URL is checked on its own: the refusal carries
  // the scope's text, not that of the access check.
  shell::Result<shell::CommandAnswer> refused = call_async("http.fetch", "main", outside);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "url not allowed on the configured scope: http://example.com/");
  Json loopback = args;
  loopback["url"] = "http://127.0.0.1:11434/v1/chat/completions";
  // A loopback URL passes the scope. The call answers once the request is built; sending it is the
  // separate command http.fetch_send.
  EXPECT_TRUE(call_async("http.fetch", "main", loopback).ok());
}

TEST_F(ServiceCommandsTest, AnIdOfOneKindIsRefusedByTheCommandsOfAnother) {
  // Dotted names reach the same rows as the underscored ones used above. The store and the request
  // made below take their ids from one table, so each id is real but of the wrong kind for the
  // other's commands.
  shell::Result<shell::CommandAnswer> loaded =
      call_async("store.load", "main", {{"path", "dreva-config.json"}});
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  const Json store = std::get<Json>(*loaded);
  ASSERT_TRUE(call_async("store.set", "main", {{"rid", store}, {"key", "a"}, {"value", 1}}).ok());
  shell::Result<shell::CommandAnswer> built =
      call_async("http.fetch", "main",
                 {{"method", "GET"}, {"url", "http://127.0.0.1:1/"}, {"headers", Json::array()}});
  ASSERT_TRUE(built.ok()) << built.error();
  const Json request = std::get<Json>(*built);
  // A wrong kind is reported with the same text as an id that does not exist, so the expected
  // message is built from the id alone.
  const auto not_found = [](const Json& id) { return "resource id " + id.dump() + " not found"; };

  struct Case {
    std::string_view command;
    Json args;
    std::string error;  // empty: answered null
  };
  for (const Case& c : {
           Case{"http.fetch_send", {{"rid", store}}, not_found(store)},
           Case{"http.fetch_read_body", {{"rid", store}}, not_found(store)},
           Case{"http.fetch_cancel", {{"rid", store}}, not_found(store)},
           Case{"http.fetch_cancel_body", {{"rid", store}}, not_found(store)},
           Case{"http.fetch_cancel_body", {{"rid", request}}, not_found(request)},
           Case{"store.get", {{"rid", request}, {"key", "a"}}, not_found(request)},
           Case{"store.set", {{"rid", request}, {"key", "a"}, {"value", 2}}, not_found(request)},
           Case{"store.save", {{"rid", request}}, not_found(request)},
           // An id with nothing behind it is a request or body that is already over.
           Case{"http.fetch_cancel", {{"rid", 999}}, ""},
           Case{"http.fetch_cancel_body", {{"rid", 999}}, ""},
       }) {
    shell::Result<shell::CommandAnswer> answer = call_async(c.command, "main", c.args);
    // An empty error marks the two cancel calls on an unused id. They succeed with null, so
    // cancelling something already finished is no error.
    if (c.error.empty()) {
      ASSERT_TRUE(answer.ok()) << c.command << ": " << answer.error();
      EXPECT_TRUE(std::get<Json>(*answer).is_null()) << c.command;
    } else {
      ASSERT_FALSE(answer.ok()) << c.command << " " << c.args;
      EXPECT_EQ(answer.error(), c.error) << c.command;
    }
  }
  // Neither was touched by the other's commands.
  shell::Result<shell::CommandAnswer> value =
      call_async("store.get", "main", {{"rid", store}, {"key", "a"}});
  // The refused store.set carried the value 2, and the value is still 1. The request is still in
  // the table as well, so no refused cancel removed it.
  ASSERT_TRUE(value.ok()) << value.error();
  EXPECT_EQ(std::get<Json>(*value), 1);
  EXPECT_TRUE(resources_.get<shell::Resource>(request.get<shell::ResourceId>()).ok());
}

TEST(HostServiceSet, KeepsTheSettingsInTheProgramsDataFolderAndFlushesAtTheEnd) {
  testing_support::TempFolder home;
  const char* before = g_getenv("XDG_DATA_HOME");
  // Copied into a string at once, because the pointer from g_getenv may become invalid when the
  // environment is changed below.
  const std::optional<std::string> saved =
      before ? std::optional<std::string>(before) : std::nullopt;
  // Set before the context and services are built, so that the settings land in the temporary
  // folder and not in the user's own.
  g_setenv("XDG_DATA_HOME", home.path().c_str(), TRUE);
  shell::Result<context::ApplicationContext> app =
      context::build_generated_context(context::make_embedded_file_table());
  ASSERT_TRUE(app.ok()) << app.error();
  // Counts the renames tried. It lives outside the block because the services still call the hook
  // while they are destroyed at its end.
  int interrupted = 0;
  {
    shell::WorkerPool pool(2);
    shell::ResourceTable resources;
    HostServiceSet services = make_host_service_set(
        *app, pool, resources, {.before_settings_rename = [&](const std::string&) -> shell::Result<shell::Done> {
          // Fails the first rename only: the count is 1 for the explicit save and higher for the
          // flush at the end.
          return ++interrupted == 1 ? shell::Result<shell::Done>(shell::Error{"crash"})
                                    : shell::Result<shell::Done>(shell::done);
        }});
    const context::TableAccessPolicy policy(context::access_table());
    shell::bridge::CommandRouter router(policy, *services.blocking);
    router.install(service_set_commands(services, context::access_table()));
    shell::Result<Json> rid =
        call_now(router, "store_load", {"main", kApp}, {{"path", "dreva-config.json"}});
    ASSERT_TRUE(rid.ok()) << rid.error();
    ASSERT_TRUE(call_now(router, "store_set", {"main", kApp},
                              {{"rid", *rid}, {"key", "ui.theme"}, {"value", "vue"}})
                    .ok());
    // Hides the outer variable of the same name, which keeps the environment's value for the end
    // of the test.
    std::optional<shell::Result<shell::CommandAnswer>> saved;
    shell::BridgeRequest save;
    save.command = "store_save";
    save.args = {{"rid", *rid}};
    save.window_label = "main";
    save.origin = std::string(kApp);
    router.dispatch(std::move(save),
                    [&](shell::Result<shell::CommandAnswer> a) { saved.emplace(std::move(a)); });
    const gint64 give_up = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!saved && g_get_monotonic_time() < give_up) g_main_context_iteration(nullptr, FALSE);
    ASSERT_TRUE(saved.has_value());
    EXPECT_FALSE(saved->ok()) << "the injected crash fails the write";
    // Changed after the failed save, and the loop is not turned again, so only the end of the
    // block can write it.
    ASSERT_TRUE(call_now(router, "store_set", {"main", kApp},
                              {{"rid", *rid}, {"key", "ui.layout"}, {"value", "edit"}})
                    .ok());
  }
  const std::string file =
      home.path() + "/" + std::string(app->config.identifier) + "/dreva-config.json";
  // Both keys are there: the theme outlived the failed write in memory, and the layout was still
  // pending when the services went.
  EXPECT_EQ(Json::parse(testing_support::read_text(file)),
            (Json{{"ui.theme", "vue"}, {"ui.layout", "edit"}}));
  // Puts the variable back as it was, set or unset, for later tests in the same process.
  if (saved)
    g_setenv("XDG_DATA_HOME", saved->c_str(), TRUE);
  else
    g_unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace dreva::startup
