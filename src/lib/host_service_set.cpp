#include "src/lib/host_service_set.hpp"

#include "context/url_scope_check.hpp"
#include "shell/app_folders.hpp"
#include "shell/credential_commands.hpp"
#include "shell/gtk/glib_scheduler.hpp"
#include "shell/http_commands.hpp"
#include "shell/menu/menu_commands.hpp"
#include "shell/pool_blocking_runner.hpp"
#include "shell/secret/libsecret_credential_store.hpp"
#include "shell/soup/soup_http_client.hpp"
#include "shell/store/settings_store_commands.hpp"
#include "shell/window.hpp"

namespace dreva::startup {
namespace {

// A URL passes when a scope of the grant allows it and none denies it.
shell::UrlPolicy policy_of(const context::AccessTable& table, const context::Grant& grant) {
  std::vector<const context::UrlScope*> scopes;
  for (std::uint64_t id : grant.command_scope_ids)
    for (const context::CommandScopeEntry& entry : table.command_scopes)
      if (entry.id == id) scopes.push_back(&entry.scope);
  return [scopes](std::string_view url) {
    bool allowed = false;
    for (const context::UrlScope* scope : scopes) {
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
  try {
    return run();
  } catch (const std::exception& error) {
    return shell::Error{std::string("internal error: ") + error.what()};
  }
}

}  // namespace

std::function<void(std::function<void()>)> run_in_background(shell::BlockingRunner& pool) {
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
  HostServiceSet services;
  services.scheduler = std::make_unique<shell::gtk::GlibScheduler>();
  services.blocking = std::make_unique<shell::PoolBlockingRunner>(pool);
  services.settings =
      std::make_unique<shell::SettingsStoreService>(shell::SettingsStoreServiceOptions{
          .data_folder = shell::app_folders_for(app.config.identifier).data,
          .scheduler = services.scheduler.get(),
          .before_rename = std::move(seams.before_settings_rename),
          .in_background = run_in_background(*services.blocking),
      },
      resources);
  services.credentials = shell::secret::make_libsecret_credential_store(
      {.service = std::string(app.config.identifier),
       .account = std::string(shell::kAiKeyAccount)});
  services.http = shell::soup::make_soup_http_client(resources);
  return services;
}

void add_service_commands(HostServiceSet& services, const context::AccessTable& table,
                          context::CommandRouter& router) {
  for (const shell::StoreCommand& command : shell::settings_store_commands()) {
    if (command.key == shell::kSettingsStoreSave) continue;
    router.add(command.key, [&settings = *services.settings, run = command.run](
                                const nlohmann::json& args, const context::Grant&) {
      return guarded([&] { return run(settings, args); });
    });
  }
  // The store's contents are taken on the worker, under the store's own lock, so a save
  // writes everything set before it was asked for.
  router.add_async(shell::kSettingsStoreSave,
                   [&services](const context::Call& call, shell::Responder answer) {
                     const nlohmann::json& args = call.args;
                     shell::Result<std::shared_ptr<shell::SettingsStore>> store =
                         guarded([&]() -> shell::Result<std::shared_ptr<shell::SettingsStore>> {
                           shell::Result<shell::StoreId> id = shell::settings_store_id(args);
                           if (!id) return shell::Error{id.error()};
                           return services.settings->store_to_save(*id);
                         });
                     if (!store) return answer(shell::Error{store.error()});
                     services.blocking->run(
                         [store = std::move(*store)]() {
                           return guarded([&]() -> shell::Result<shell::CommandAnswer> {
                             shell::Result<shell::Done> saved = store->save();
                             if (!saved) return shell::Error{saved.error()};
                             return shell::CommandAnswer(nlohmann::json(nullptr));
                           });
                         },
                         std::move(answer));
                   });
  for (const shell::CredentialCommand& command : shell::credential_commands()) {
    router.add_async(command.key, [&services, run = command.run](const context::Call& call,
                                                                 shell::Responder answer) {
      services.blocking->run(
          [store = services.credentials, run, args = call.args]() {
            return guarded([&]() -> shell::Result<shell::CommandAnswer> {
              shell::Result<nlohmann::json> result = run(*store, args);
              if (!result) return shell::Error{result.error()};
              return shell::CommandAnswer(std::move(*result));
            });
          },
          std::move(answer));
    });
  }
  for (const shell::HttpCommand& command : shell::http_commands()) {
    router.add_async(command.key, [&client = *services.http, &table, run = command.run](
                                      const context::Call& call, shell::Responder answer) {
      // A throw can only come before the command has handed `answer` on.
      auto failed = guarded([&]() -> shell::Result<shell::Done> {
        run(client, call.args, policy_of(table, call.grant), answer);
        return shell::done;
      });
      if (!failed) answer(shell::Error{failed.error()});
    });
  }
}

void add_menu_commands(context::CommandRouter& router) {
  for (const shell::MenuCommand& command : shell::menu_commands()) {
    router.add_async(command.key, [run = command.run](const context::Call& call,
                                                      shell::Responder answer) {
      shell::MenuService* menus = call.window ? call.window->menu_service() : nullptr;
      if (!menus) return answer(shell::Error{"Command " + std::string(call.key) + " needs a window"});
      shell::Result<nlohmann::json> result = guarded([&] { return run(*menus, call.args); });
      if (!result) return answer(shell::Error{result.error()});
      answer(shell::CommandAnswer(std::move(*result)));
    });
  }
}

void add_menu_test_action(shell::HostRuntime& runtime) {
  runtime.test.add_action("menu", [&runtime](std::string_view argument) -> shell::Result<std::string> {
    const nlohmann::json labels = nlohmann::json::parse(argument, nullptr, false);
    if (!labels.is_array() || labels.empty())
      return shell::Error{"a menu item is the list of its labels, menus first"};
    std::vector<std::string> path;
    for (const nlohmann::json& label : labels) {
      if (!label.is_string()) return shell::Error{"a menu label is a text"};
      path.push_back(label.get<std::string>());
    }
    shell::MenuService* menus =
        runtime.main_window ? runtime.main_window->menu_service() : nullptr;
    if (!menus) return shell::Error{"no window menu"};
    shell::Result<shell::Done> activated = menus->activate(path);
    if (!activated) return shell::Error{activated.error()};
    return std::string("activated");
  });
}

}  // namespace dreva::startup
