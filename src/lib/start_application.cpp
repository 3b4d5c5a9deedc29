#include "src/lib/start_application.hpp"

#include <cstdio>
#include <optional>
#include <string>

#include "context/application_context.hpp"
#include "context/embedded_file_table.hpp"
#include "src/lib/host_services.hpp"
#include "src/lib/own_commands.hpp"
#include "src/lib/runtime_commands.hpp"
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

shell::AppDescription describe(const context::ApplicationContext& app) {
  return shell::AppDescription{
      .identifier = app.config.identifier,
      .windows = app.config.windows,
      .security = app.config.security,
      .files = &app.files,
      .default_icon = {.pixels = app.icon.rgba, .size = app.icon.size},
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
  OwnCommands own(std::move(argv), runtime.pool);
  router.set_app_handler([&own](const context::Call& call, shell::Responder& respond) {
    return own.own_invoke_handler(call, respond);
  });
  install_runtime_commands(router, runtime);
  const shell::AppFolders folders = shell::app_folders_for(app_context.config.identifier);
  shell::ServiceContext services{router, runtime, folders};
  for (const auto& service : builder.services()) service->install(services);

  shell::AppDescription description = describe(app_context);
  description.dispatcher = &router;
  description.runtime = &runtime;
  description.automation = seams.automation_allowed && automation;
  shell::Result<std::unique_ptr<shell::Application>> app =
      std::move(builder).build(description);
  if (!app) return fail(kBuildFailed, app.error());
  if (shell::Result<shell::Done> ran = (*app)->run(); !ran) return fail(kSetupFailed, ran.error());
  return kNormalExitStatus;
}

}  // namespace dreva::startup
