#pragma once
// Points where a test build steers start-up. A release build has none and refuses the switches.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "context/application_context.hpp"
#include "shell/application.hpp"
#include "shell/external_opener.hpp"
#include "shell/result.hpp"
#include "src/lib/host_service_set.hpp"
#include "src/lib/startup_thread.hpp"

namespace dreva::startup {

/// Prefix of every environment switch of the test build.
inline constexpr std::string_view kTestSwitchPrefix = "DREVA_TEST_";

/// What a test build may change in a start; a default value changes nothing.
struct StartupSeams {
  StartupThreadOptions thread;
  /// Replaces the built-in constants parsed while the context is built.
  std::optional<context::ContextInputs> context_inputs;
  shell::LifecycleHooks lifecycle;
  /// Replaces the desktop's handler of external open (the test build records instead).
  shell::ExternalOpener external_opener;
  /// The "--automation" argument may hand the web view to WebDriver (test build only).
  bool automation_allowed = false;
  /// Called once the shared run-time state exists, before any service is installed.
  std::function<void(shell::HostRuntime&)> runtime_ready;
  /// Replaces the native dialogs (the test build answers them from the test hooks' queue).
  std::function<std::unique_ptr<shell::desktop::Dialogs>(shell::HostRuntime&)> make_dialogs;
  /// Handed to the settings store, credential store and HTTP client.
  HostServiceSeams services;
  /// Stands between the embedded files and the app scheme (the test build's broken page).
  std::function<std::unique_ptr<shell::FileTable>(const shell::FileTable&)> served_files;
  /// Told the path of every local-file request before it is checked (the test build reports it);
  /// called on a worker thread.
  std::function<void(std::string_view)> local_file_requested;
  /// Stands between a request of an app file and its answer (the test build's late script).
  std::function<void(std::string_view, std::function<void()>)> app_file_gate;
};

/// The seams the environment asks for. The test build reads its DREVA_TEST_* switches; the
/// release build answers an error when any such switch is set, so none is silently ignored.
shell::Result<StartupSeams> startup_seams_from_environment();

}  // namespace dreva::startup
