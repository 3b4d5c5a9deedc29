#include "src/lib/start_application.hpp"

#include <glib.h>

#include <cstdio>
#include <optional>
#include <string>

#include "context/access_check.hpp"
#include "context/application_context.hpp"
#include "context/embedded_file_table.hpp"
#include "context/path_scope_check.hpp"
#include "shell/app_folders.hpp"
#include "shell/bridge/command_router.hpp"
#include "shell/files/file_system.hpp"
#include "shell/files/path_service.hpp"
#include "src/lib/host_commands.hpp"
#include "src/lib/host_service_set.hpp"
#include "src/lib/own_commands.hpp"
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

int start_application(StartupSeams seams, std::vector<std::string> argv) {
  shell::ApplicationBuilder builder;
  builder.set_setup_hook([] {});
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

  // The bridge: the shared state, the services, and the router over the access table, which
  // holds every command's row. The pending settings are saved when the service set goes,
  // after the loop, and before the resource table that it uses.
  shell::HostRuntime runtime;
  if (seams.runtime_ready) seams.runtime_ready(runtime);
  bool automation = false;
  for (std::size_t i = 1; i < argv.size(); ++i) automation = automation || argv[i] == kAutomationSwitch;
  const OwnCommands own(std::move(argv), current_working_folder());
  const shell::AppFolders folders = shell::app_folders_for(app_context.config.identifier);
  const shell::files::FileSystem file_system(path_check_for(app_context));
  shell::files::PathService paths(folders, g_get_home_dir());
  HostServiceSet service_set =
      make_host_service_set(app_context, runtime.pool, runtime.resources, seams.services);
  const context::TableAccessPolicy policy(*app_context.access);
  shell::bridge::CommandRouter router(policy, *service_set.blocking);
  router.install(host_commands({
      .own = own,
      .runtime = runtime,
      .file_system = file_system,
      .paths = paths,
      .services = service_set,
      .table = *app_context.access,
      .opener = seams.external_opener ? seams.external_opener
                                      : shell::ExternalOpener(shell::open_with_default_handler),
  }));
  if (runtime.test.enabled()) add_menu_test_action(runtime);
  const shell::desktop::AppInfo app_info{
      .version = std::string(app_context.config.version),
      .default_icon_resource = [&runtime, &app_context]() -> std::optional<std::uint64_t> {
        if (app_context.icon.rgba.empty()) return std::nullopt;
        return runtime.resources.add(
            std::make_shared<IconImage>());
      },
  };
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
  description.app_file_gate = seams.app_file_gate;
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
