/*
 * Builds the page's services and the command rows that reach them. make_host_service_set takes the
 * scheduler, runner, credential store and HTTP client from the platform backends and ties the
 * settings store to the first two. service_set_commands then wraps each service function in a row
 * whose kind decides whether it runs on the main loop, on a worker or answers later. Some rows
 * bind to the services while they are being built, so the set has to be filled first.
 */
#include "src/lib/host_service_set.hpp"

#include "context/access_check.hpp"
#include "context/url_scope_check.hpp"
#include "shell/app_folders.hpp"
#include "shell/credential_commands.hpp"
#include "shell/http_commands.hpp"
#include "shell/menu/menu_commands.hpp"
#include "shell/platform_backends.hpp"
#include "shell/store/settings_store_commands.hpp"
#include "shell/window.hpp"

namespace dreva::startup {
namespace {

// A URL passes when a scope of the grant allows it and none denies it.
shell::UrlPolicy policy_of(const context::AccessTable& table, const context::Grant& grant) {
  // These point into the table, so the returned policy must not outlive it. A grant whose ids
  // match no entry leaves the list empty, and the policy then refuses every URL.
  std::vector<const context::UrlScope*> scopes;
  for (std::uint64_t id : grant.command_scope_ids)
    for (const context::CommandScopeEntry& entry : table.command_scopes)
      if (entry.id == id) scopes.push_back(&entry.scope);
  return [scopes](std::string_view url) {
    bool allowed = false;
    for (const context::UrlScope* scope : scopes) {
      // The deny list is passed in the place of the allow list, so true here means that the URL
      // matches a denied pattern. The loop goes on after a scope has allowed the URL because a
      // later one may still deny it: if the first scope allows it and the second denies it, the
      // answer is false.
      if (context::url_allowed({scope->deny, {}}, url)) return false;
      allowed = allowed || context::url_allowed({scope->allow, {}}, url);
    }
    return allowed;
  };
}

// Handlers run under the main loop and on pool threads, where no exception may escape: a
// throw (a JSON type error, memory) becomes the call's error.
template <typename Run>
auto guarded(Run&& run) -> decltype(run()) {
  // The return type is that of run itself, so run must return a Result that can be built from an
  // Error.
  try {
    return run();
  } catch (const std::exception& error) {
    return shell::Error{std::string("internal error: ") + error.what()};
  }
}

}  // namespace

std::function<void(std::function<void()>)> run_in_background(shell::BlockingRunner& pool) {
  // Holds the runner by reference: the runner must outlive the returned function and everything
  // that keeps a copy of it.
  return [&pool](std::function<void()> work) {
    pool.run(
        [work = std::move(work)]() -> shell::Result<shell::CommandAnswer> {
          work();
          return shell::CommandAnswer(nlohmann::json(nullptr));
        },
        [](shell::Result<shell::CommandAnswer>) {});
  };
}

HostServiceSet make_host_service_set(const context::ApplicationContext& app,
                                     shell::WorkerPool& pool, shell::ResourceTable& resources,
                                     HostServiceSeams seams) {
  shell::PlatformBackends backends =
      shell::make_platform_backends(app.config.identifier, pool, resources);
  HostServiceSet services;
  services.scheduler = std::move(backends.scheduler);
  services.blocking = std::move(backends.blocking);
  // The store gets the scheduler and runner by address. Both live on the heap, so returning the
  // set by value leaves those addresses valid. They are declared before settings in the set and so
  // destroyed after it, which keeps them usable while the store saves its pending changes.
  services.settings =
      std::make_unique<shell::SettingsStoreService>(shell::SettingsStoreServiceOptions{
          .data_folder = shell::app_folders_for(app.config.identifier).data,
          .scheduler = services.scheduler.get(),
          .before_rename = std::move(seams.before_settings_rename),
          .in_background = run_in_background(*services.blocking),
      },
      resources);
  services.credentials = std::move(backends.credentials);
  services.http = std::move(backends.http);
  return services;
}

shell::bridge::Commands service_set_commands(HostServiceSet& services,
                                             const context::AccessTable& table) {
  using shell::bridge::Call;
  shell::bridge::Commands rows;
  for (const shell::StoreCommand& command : shell::settings_store_commands()) {
    // Save writes to disk and would block the main loop, so it gets a worker row of its own below.
    if (command.key == shell::kSettingsStoreSave) continue;
    // Binds to the store service itself, not to the pointer in the set, so replacing
    // services.settings later would leave these rows dangling.
    rows.push_back({std::string(command.key),
                    shell::bridge::OnMainLoop{[&settings = *services.settings, run = command.run](
                                                  const Call& call) {
                      return shell::bridge::answer_of(guarded([&] { return run(settings, call.args); }));
                    }}});
  }
  // The store's contents are taken on the worker, under the store's own lock, so a save
  // writes everything set before it was asked for.
  rows.push_back(
      {std::string(shell::kSettingsStoreSave),
       shell::bridge::OnWorker{[&services](const Call& call) -> shell::Result<shell::bridge::BlockingWork> {
         // Bad arguments or an unknown store end the call here, before any blocking work is made.
         shell::Result<std::shared_ptr<shell::SettingsStore>> store =
             guarded([&]() -> shell::Result<std::shared_ptr<shell::SettingsStore>> {
               shell::Result<shell::StoreId> id = shell::settings_store_id(call.args);
               if (!id) return shell::Error{id.error()};
               return services.settings->store_to_save(*id);
             });
         if (!store) return shell::Error{store.error()};
         // The work owns a share of the store, so the store stays alive until the save ends, even
         // if the page closes it meanwhile. It needs a guard of its own, since the outer one has
         // returned by the time it runs.
         return shell::bridge::BlockingWork([store = std::move(*store)] {
           return guarded([&]() -> shell::Result<shell::CommandAnswer> {
             shell::Result<shell::Done> saved = store->save();
             if (!saved) return shell::Error{saved.error()};
             return shell::CommandAnswer(nlohmann::json(nullptr));
           });
         });
       }}});
  for (const shell::CredentialCommand& command : shell::credential_commands())
    rows.push_back(
        {std::string(command.key),
         shell::bridge::OnWorker{[&services, run = command.run](const Call& call) {
           // The work takes its own copy of the arguments and keeps no reference to the call,
           // which may be over when a worker gets to it.
           return shell::Result<shell::bridge::BlockingWork>(
               [store = services.credentials, run, args = call.args] {
                 return guarded([&]() -> shell::Result<shell::CommandAnswer> {
                   shell::Result<nlohmann::json> result = run(*store, args);
                   if (!result) return shell::Error{result.error()};
                   return shell::CommandAnswer(std::move(*result));
                 });
               });
         }}});
  for (const shell::HttpCommand& command : shell::http_commands())
    rows.push_back(
        {std::string(command.key),
         shell::bridge::AnswersLater{[&client = *services.http, &table, run = command.run](
                                         const Call& call, shell::Responder answer) {
           // A throw can only come before the command has handed `answer` on.
           auto failed = guarded([&]() -> shell::Result<shell::Done> {
             // The policy is built anew for each request from the grant of that call. The
             // responder is passed without a move, so it can still report a throw below.
             run(client, call.args, policy_of(table, call.grant), answer);
             // Says only that the request was started; its outcome goes through the responder.
             return shell::done;
           });
           if (!failed) answer(shell::Error{failed.error()});
         }}});
  return rows;
}

shell::bridge::Commands window_menu_commands() {
  shell::bridge::Commands rows;
  for (const shell::MenuCommand& command : shell::menu_commands())
    rows.push_back(
        {std::string(command.key),
         shell::bridge::OnMainLoop{[run = command.run](
                                       const shell::bridge::Call& call) -> shell::Result<shell::Answer> {
           // A call without a window and a window without a menu bar end in the same error.
           shell::MenuService* menus = call.window ? call.window->menu_service() : nullptr;
           if (!menus) return shell::Error{"Command " + std::string(call.key) + " needs a window"};
           return shell::bridge::answer_of(guarded([&] { return run(*menus, call.args); }));
         }}});
  return rows;
}

void add_menu_test_action(shell::HostRuntime& runtime) {
  runtime.test.add_action("menu", [&runtime](std::string_view argument) -> shell::Result<std::string> {
    // With exceptions turned off, malformed JSON gives a discarded value, which is no array and so
    // fails the next test like any other wrong argument. A list of two labels becomes a path of
    // two steps, while an empty list or a bare string is refused.
    const nlohmann::json labels = nlohmann::json::parse(argument, nullptr, false);
    if (!labels.is_array() || labels.empty())
      return shell::Error{"a menu item is the list of its labels, menus first"};
    std::vector<std::string> path;
    for (const nlohmann::json& label : labels) {
      if (!label.is_string()) return shell::Error{"a menu label is a text"};
      path.push_back(label.get<std::string>());
    }
    // Read when the action runs, so the action can be registered before the main window exists.
    shell::MenuService* menus =
        runtime.main_window ? runtime.main_window->menu_service() : nullptr;
    if (!menus) return shell::Error{"no window menu"};
    shell::Result<shell::Done> activated = menus->activate(path);
    if (!activated) return shell::Error{activated.error()};
    return std::string("activated");
  });
}

}  // namespace dreva::startup
