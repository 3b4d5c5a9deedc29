#include "src/lib/start_application.hpp"

#include <glib.h>

#include <cstdio>
#include <optional>
#include <string>

#include "context/application_context.hpp"
#include "context/embedded_file_table.hpp"
#include "context/path_scope_check.hpp"
#include "shell/app_folders.hpp"
#include "shell/files/file_system.hpp"
#include "shell/files/path_service.hpp"
#include "shell/services/service_commands.hpp"
#include "src/lib/host_service_set.hpp"
#include "src/lib/host_services.hpp"
#include "src/lib/own_commands.hpp"
#include "src/lib/runtime_commands.hpp"
#include "src/lib/startup_files.hpp"
#include "src/lib/startup_messages.hpp"

namespace dreva::startup {

int fail(std::string_view what, std::string_view error) {
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(error.size()), error.data());
  return kFatalExitStatus;
}

namespace {

// WebDriver starts the browser binary with this argument.
constexpr std::string_view kAutomationSwitch = "--automation";
// The one path scope check of every file service, over the folders of this user.
shell::files::PathCheck path_check_for(const context::ApplicationContext& app) {
  auto check = std::make_shared<const context::PathScopeCheck>(
      app.access->file_system_scope, shell::app_folders_for(app.config.identifier));
  return [check](std::string_view path) { return check->check(path); };
}

// The default window icon as the page holds it (the menu's About item names it): a handle
// only, the host draws the icon from its own copy.
class IconImage final : public shell::Resource {};

shell::AppDescription describe(const context::ApplicationContext& app) {
  return shell::AppDescription{
      .identifier = app.config.identifier,
      .windows = app.config.windows,
      .security = app.config.security,
      .files = &app.files,
      .default_icon = {.pixels = app.icon.rgba, .size = app.icon.size},
      .path_check = path_check_for(app),
  };
}

}  // namespace

shell::ApplicationBuilder make_application_builder(shell::ExternalOpener opener) {
  shell::ApplicationBuilder builder;
  for (auto& service : host_services(std::move(opener))) builder.add_service(std::move(service));
  builder.set_setup_hook([] {});
  return builder;
}

int start_application(StartupSeams seams, std::vector<std::string> argv) {
  shell::ApplicationBuilder builder = make_application_builder(
      seams.external_opener ? seams.external_opener : shell::ExternalOpener(shell::open_with_default_handler));
  builder.set_lifecycle_hooks(seams.lifecycle);

  // The table is created here and moved into the thread, which moves it into the context.
  std::optional<shell::Result<context::ApplicationContext>> built;
  const context::ContextInputs inputs = seams.context_inputs.value_or(context::built_in_inputs());
  shell::Result<shell::Done> joined = run_on_startup_thread(
      [&built, &inputs, files = context::make_embedded_file_table()]() mutable {
        built.emplace(context::context_creation_thread_body(std::move(files), inputs));
      },
      seams.thread);
  if (!joined) {
    std::fprintf(stderr, "%s\n", joined.error().c_str());
    return kFatalExitStatus;
  }
  if (!built || !*built) {
    std::fprintf(stderr, "%s\n%.*s\n", built ? built->error().c_str() : "no context",
                 static_cast<int>(kContextFailed.size()), kContextFailed.data());
    return kFatalExitStatus;
  }
  const context::ApplicationContext& app_context = built->value();

  // The bridge: the access table's router, the own commands, the shared state, and every
  // service's handlers, registered in the services' order.
  shell::HostRuntime runtime;
  if (seams.runtime_ready) seams.runtime_ready(runtime);
  context::CommandRouter router(*app_context.access);
  bool automation = false;
  for (std::size_t i = 1; i < argv.size(); ++i) automation = automation || argv[i] == kAutomationSwitch;
  OwnCommands own(std::move(argv), current_working_folder());
  router.set_app_handler([&own](const context::Call& call, shell::Responder& respond) {
    return own.own_invoke_handler(call, respond);
  });
  install_runtime_commands(router, runtime);
  const shell::AppFolders folders = shell::app_folders_for(app_context.config.identifier);

  // The file, path, dialog, window and app services; the file commands on the blocking pool.
  const shell::files::FileSystem file_system(path_check_for(app_context));
  shell::files::PathService paths(folders, g_get_home_dir());
  shell::services::ServiceCommands service_commands(
      file_system, paths, [&runtime](auto work, shell::services::CommandReply done) {
        runtime.pool.submit(
            [work = std::move(work), done = std::move(done)] { done(work()); });
      });
  service_commands.install(router, [](shell::Window* window) {
    return window ? window->desktop_services() : std::nullopt;
  });
  // The settings store, credential store and HTTP client (the pending settings are saved when
  // the set goes, after the loop, and before the resource table that it uses), and the menu
  // commands of the calling window.
  HostServiceSet service_set =
      make_host_service_set(app_context, runtime.pool, runtime.resources, seams.services);
  add_service_commands(service_set, *app_context.access, router);
  add_menu_commands(router);
  if (runtime.test.enabled()) add_menu_test_action(runtime);
  const shell::desktop::AppInfo app_info{
      .version = std::string(app_context.config.version),
      .default_icon_resource = [&runtime, &app_context]() -> std::optional<std::uint64_t> {
        if (app_context.icon.rgba.empty()) return std::nullopt;
        return runtime.resources.add(
            std::make_shared<IconImage>());
      },
  };
  shell::ServiceContext services{router, runtime, folders};
  for (const auto& service : builder.services()) service->install(services);

  shell::AppDescription description = describe(app_context);
  if (seams.local_file_requested)
    description.path_check = [check = std::move(description.path_check),
                              told = seams.local_file_requested](std::string_view path) {
      told(path);
      return check(path);
    };
  // Declared before the application, so it outlives the scheme that reads it.
  const std::unique_ptr<shell::FileTable> served =
      seams.served_files ? seams.served_files(app_context.files) : nullptr;
  if (served) description.files = served.get();
  description.dispatcher = &router;
  description.runtime = &runtime;
  description.app_info = &app_info;
  if (seams.make_dialogs)
    description.make_dialogs = [&runtime, make = seams.make_dialogs] { return make(runtime); };
  description.automation = seams.automation_allowed && automation;
  shell::Result<std::unique_ptr<shell::Application>> app =
      std::move(builder).build(description);
  if (!app) return fail(kBuildFailed, app.error());
  if (shell::Result<shell::Done> ran = (*app)->run(); !ran) return fail(kSetupFailed, ran.error());
  return kNormalExitStatus;
}

}  // namespace dreva::startup
