#include "src/lib/start_application.hpp"

#include <cstdio>
#include <optional>
#include <string>

#include "context/application_context.hpp"
#include "context/embedded_file_table.hpp"
#include "src/lib/host_services.hpp"
#include "src/lib/startup_messages.hpp"

namespace dreva::startup {

int fail(std::string_view what, std::string_view error) {
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(error.size()), error.data());
  return kFatalExitStatus;
}

namespace {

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

shell::ApplicationBuilder make_application_builder() {
  shell::ApplicationBuilder builder;
  for (auto& service : host_services()) builder.add_service(std::move(service));
  builder.set_setup_hook([] {});
  return builder;
}

int start_application(StartupSeams seams) {
  shell::ApplicationBuilder builder = make_application_builder();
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

  shell::Result<std::unique_ptr<shell::Application>> app =
      std::move(builder).build(describe(app_context));
  if (!app) return fail(kBuildFailed, app.error());
  if (shell::Result<shell::Done> ran = (*app)->run(); !ran) return fail(kSetupFailed, ran.error());
  return kNormalExitStatus;
}

}  // namespace dreva::startup
