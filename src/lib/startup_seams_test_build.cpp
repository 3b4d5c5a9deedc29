// The test build's seams, chosen by environment switches:
//   DREVA_TEST_FAIL=thread|context|application|window  injects that start-up failure
//   DREVA_TEST_CONTROL=FIFO                             opens the control channel (test_control.hpp)
//   DREVA_TEST_PRINT_TO=PDF                             prints into PDF instead of the print dialog
//   DREVA_TEST_FAIL_SETTINGS_WRITE=1                    every settings write fails between its
//                                                       write and its rename (a crash mid-write)
// External open only records: "dreva-test: external-open URL" on standard output. Native
// dialogs answer from the control channel's dialog-answer queue (cancelled when it is empty). The
// "--automation" argument hands the web view to WebDriver.
// Every test start also copies the page's console to standard output.
#include <glib.h>

#include <array>
#include <cerrno>
#include <memory>
#include <string>

#include "shell/desktop/scripted_dialogs.hpp"
#include "shell/named_table.hpp"
#include "src/lib/startup_seams.hpp"
#include "src/lib/test_control.hpp"

namespace dreva::startup {
namespace {

constexpr std::string_view kFailSwitch = "DREVA_TEST_FAIL";
constexpr std::string_view kControlSwitch = "DREVA_TEST_CONTROL";
constexpr std::string_view kPrintSwitch = "DREVA_TEST_PRINT_TO";
constexpr std::string_view kFailSettingsWriteSwitch = "DREVA_TEST_FAIL_SETTINGS_WRITE";
// A version text that does not parse makes the context build fail for real.
constexpr std::string_view kUnparsableVersion = "not-a-version";

enum class Failure { Thread, Context, Application, Window };

constexpr std::array kFailures{
    shell::Named<Failure>{"thread", Failure::Thread},
    shell::Named<Failure>{"context", Failure::Context},
    shell::Named<Failure>{"application", Failure::Application},
    shell::Named<Failure>{"window", Failure::Window},
};

const char* get(std::string_view name) { return g_getenv(std::string(name).c_str()); }

}  // namespace

shell::Result<StartupSeams> startup_seams_from_environment() {
  StartupSeams seams;
  std::optional<Failure> failure;
  if (const char* value = get(kFailSwitch)) {
    failure = shell::value_named(kFailures, value);
    if (!failure) return shell::Error{std::string(kFailSwitch) + ": unknown stage " + value};
  }

  if (failure == Failure::Thread) seams.thread.injected_create_error = EAGAIN;
  if (failure == Failure::Context) seams.context_inputs = context::ContextInputs{kUnparsableVersion};
  if (failure == Failure::Application)
    seams.lifecycle.before_build = []() -> shell::Result<shell::Done> {
      return shell::Error{"injected by DREVA_TEST_FAIL=application"};
    };

  seams.automation_allowed = true;
  seams.external_opener = [](std::string_view url) -> shell::Result<shell::Done> {
    test_reply("external-open", true, url);
    return shell::done;
  };

  seams.make_dialogs = [](shell::HostRuntime& runtime) -> std::unique_ptr<shell::desktop::Dialogs> {
    return std::make_unique<shell::desktop::ScriptedDialogs>(
        [&runtime] { return runtime.test.take_dialog_answer(); });
  };

  if (const char* value = get(kFailSettingsWriteSwitch)) {
    if (std::string_view(value) != "1")
      return shell::Error{std::string(kFailSettingsWriteSwitch) + ": expected 1, not " + value};
    seams.services.before_settings_rename = [](const std::string&) -> shell::Result<shell::Done> {
      return shell::Error{"injected by DREVA_TEST_FAIL_SETTINGS_WRITE before the rename"};
    };
  }

  std::optional<std::string> print_file;
  if (const char* path = get(kPrintSwitch)) print_file = path;
  std::shared_ptr<TestControl> control;
  if (const char* fifo = get(kControlSwitch)) control = std::make_shared<TestControl>(fifo);
  seams.runtime_ready = [control](shell::HostRuntime& runtime) {
    runtime.test.enable();
    install_default_test_actions(runtime);
    if (control) control->use_runtime(runtime);
  };
  const bool fail_window = failure == Failure::Window;
  seams.lifecycle.window_created = [control, fail_window, print_file](
                                       shell::Window& window) -> shell::Result<shell::Done> {
    if (fail_window) return shell::Error{"injected by DREVA_TEST_FAIL=window"};
    window.set_console_to_stdout(true);
    if (print_file) window.print_to_file(*print_file);
    if (control) return control->attach(window);
    return shell::done;
  };
  return seams;
}

}  // namespace dreva::startup
