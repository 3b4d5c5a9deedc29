#include "src/lib/host_service_set.hpp"

#include "context/url_scope_check.hpp"
#include "shell/app_folders.hpp"
#include "shell/credential_commands.hpp"
#include "shell/gtk/gio_blocking_runner.hpp"
#include "shell/gtk/glib_scheduler.hpp"
#include "shell/http_commands.hpp"
#include "shell/secret/libsecret_credential_store.hpp"
#include "shell/soup/soup_http_client.hpp"
#include "shell/store/settings_store_commands.hpp"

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
                                     HostServiceSeams seams) {
  HostServiceSet services;
  services.scheduler = std::make_unique<shell::gtk::GlibScheduler>();
  services.blocking = std::make_unique<shell::gtk::GioBlockingRunner>();
  services.settings =
      std::make_unique<shell::SettingsStoreService>(shell::SettingsStoreServiceOptions{
          .data_folder = shell::app_folders_for(app.config.identifier).data,
          .scheduler = services.scheduler.get(),
          .before_rename = std::move(seams.before_settings_rename),
          .in_background = run_in_background(*services.blocking),
      });
  services.credentials = shell::secret::make_libsecret_credential_store(
      {.service = std::string(app.config.identifier),
       .account = std::string(shell::kAiKeyAccount)});
  services.http = shell::soup::make_soup_http_client();
  return services;
}

void add_service_commands(HostServiceSet& services, const context::AccessTable& table,
                          context::CommandRouter& router,
                          context::AsyncCommandRouter& async_router) {
  for (const shell::StoreCommand& command : shell::settings_store_commands()) {
    if (command.key == shell::kSettingsStoreSave) continue;
    router.add(command.key, [&settings = *services.settings, run = command.run](
                                const nlohmann::json& args, const context::Grant&) {
      return guarded([&] { return run(settings, args); });
    });
  }
  // The store's contents are taken on the worker, under the store's own lock, so a save
  // writes everything set before it was asked for.
  async_router.add(shell::kSettingsStoreSave,
                   [&services](const nlohmann::json& args, const context::Grant&,
                               context::AnswerCallback answer) {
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
    async_router.add(command.key, [&services, run = command.run](const nlohmann::json& args,
                                                                 const context::Grant&,
                                                                 context::AnswerCallback answer) {
      services.blocking->run(
          [store = services.credentials, run, args]() {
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
    async_router.add(command.key, [&client = *services.http, &table, run = command.run](
                                      const nlohmann::json& args, const context::Grant& grant,
                                      context::AnswerCallback answer) {
      // A throw can only come before the command has handed `answer` on.
      auto failed = guarded([&]() -> shell::Result<shell::Done> {
        run(client, args, policy_of(table, grant), answer);
        return shell::done;
      });
      if (!failed) answer(shell::Error{failed.error()});
    });
  }
}

}  // namespace dreva::startup
