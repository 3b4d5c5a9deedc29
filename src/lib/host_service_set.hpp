#pragma once
// The page's settings store, credential store and HTTP client, and their commands behind the
// access table.

#include <functional>
#include <memory>

#include "context/application_context.hpp"
#include "shell/blocking_runner.hpp"
#include "shell/bridge/command.hpp"
#include "shell/credential_store.hpp"
#include "shell/host_runtime.hpp"
#include "shell/http_client.hpp"
#include "shell/scheduler.hpp"
#include "shell/store/settings_store_service.hpp"
#include "shell/worker_pool.hpp"

namespace dreva::startup {

/// The services of the page's stores and requests. Destroying it saves pending settings, so
/// it must outlive the event loop and be destroyed before the process exits.
struct HostServiceSet {
  std::unique_ptr<shell::Scheduler> scheduler;
  std::unique_ptr<shell::BlockingRunner> blocking;
  std::unique_ptr<shell::SettingsStoreService> settings;
  /// Shared with calls still running on the pool when the set goes away.
  std::shared_ptr<shell::CredentialStore> credentials;
  std::unique_ptr<shell::HttpClient> http;
};

/// What a test build may change in the services; a default value changes nothing.
struct HostServiceSeams {
  /// Runs between writing a settings file's new contents and putting them in place; an
  /// error there stands for a crash mid-write.
  shell::BeforeRename before_settings_rename{};
};

/// The real services for the program `app`: stores in its data folder, the platform's
/// backends (the AI key under its identifier, blocking work on `pool`); opened stores, requests
/// and bodies under ids of `resources`, the bridge's table (both outlive the set). Call on the
/// main thread.
HostServiceSet make_host_service_set(const context::ApplicationContext& app,
                                     shell::WorkerPool& pool, shell::ResourceTable& resources,
                                     HostServiceSeams seams = {});

/// Hands work to `pool`, unanswered (the settings store's auto-saves).
std::function<void(std::function<void()>)> run_in_background(shell::BlockingRunner& pool);

/// The services' commands: the settings store's memory operations answered at once; its save
/// and the credential store's calls on a worker and the HTTP client's on the main loop,
/// answering later; HTTP requests get the URL scope of their grant in `table`. The services
/// and the table outlive the router that holds the rows.
shell::bridge::Commands service_set_commands(HostServiceSet& services,
                                             const context::AccessTable& table);

/// The menu commands; each acts on the menu service of the calling window.
shell::bridge::Commands window_menu_commands();

/// Test builds: the control channel's "menu" action activates an item of the main window's
/// menu by its labels, a JSON list (["文件", "新建"]), as a click on it would.
void add_menu_test_action(shell::HostRuntime& runtime);

}  // namespace dreva::startup
