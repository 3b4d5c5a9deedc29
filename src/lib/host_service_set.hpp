#pragma once
// The page's settings store, credential store and HTTP client, and their commands behind the
// access table.

#include <functional>
#include <memory>

#include "context/application_context.hpp"
#include "context/async_command_router.hpp"
#include "context/command_router.hpp"
#include "shell/blocking_runner.hpp"
#include "shell/credential_store.hpp"
#include "shell/http_client.hpp"
#include "shell/scheduler.hpp"
#include "shell/store/settings_store_service.hpp"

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

/// The real services for the program `app`: stores in its data folder, the AI key under its
/// identifier, libsoup for HTTP. Call on the main thread.
HostServiceSet make_host_service_set(const context::ApplicationContext& app,
                                     HostServiceSeams seams = {});

/// Hands work to `pool`, unanswered (the settings store's auto-saves).
std::function<void(std::function<void()>)> run_in_background(shell::BlockingRunner& pool);

/// Installs the services' commands: the settings store's memory operations (answered at
/// once) into `router`; its save and the credential store's calls (on the blocking pool) and
/// the HTTP client's (on the main loop) into `async_router`; HTTP requests get the URL scope of
/// their grant in `table`. The services and the table outlive both routers.
void add_service_commands(HostServiceSet& services, const context::AccessTable& table,
                          context::CommandRouter& router,
                          context::AsyncCommandRouter& async_router);

}  // namespace dreva::startup
