#pragma once
// Building and running the desktop application: services, windows, the event loop.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "shell/bridge.hpp"
#include "shell/desktop/desktop_commands.hpp"
#include "shell/file_table.hpp"
#include "shell/host_runtime.hpp"
#include "shell/files/path_check.hpp"
#include "shell/result.hpp"
#include "shell/settings.hpp"
#include "shell/window.hpp"

namespace dreva::shell {

/// A square RGBA picture (8 bits per channel, rows top to bottom).
struct RgbaIcon {
  std::span<const std::uint8_t> pixels;
  int size = 0;
};

/// What the application is built from; every referenced value outlives the application.
struct AppDescription {
  std::string_view identifier;
  std::span<const WindowSettings> windows;
  SecuritySettings security;
  const FileTable* files = nullptr;
  RgbaIcon default_icon;
  /// Receives every checked bridge call; null answers no call.
  CommandDispatcher* dispatcher = nullptr;
  /// The state the services share; the application attaches its window's page to it.
  HostRuntime* runtime = nullptr;
  /// Test runs: WebDriver drives the window's web view.
  bool automation = false;
  /// The one file-system scope check; the local-file scheme serves only what it allows.
  files::PathCheck path_check;
  /// What the app service answers; the window gets no dialog, window and event services
  /// without it.
  const desktop::AppInfo* app_info = nullptr;
  /// The dialogs the windows show; the native ones when unset (the test build scripts them).
  std::function<std::unique_ptr<desktop::Dialogs>()> make_dialogs{};
  /// Test builds: stands between the request of an app file (its URL path) and its answer,
  /// which is sent when ANSWER is called; unset answers at once.
  std::function<void(std::string_view path, std::function<void()> answer)> app_file_gate{};
};

/// Observers of the application's life, for diagnostics and checks; each may stop start-up
/// by answering an error.
struct LifecycleHooks {
  /// Runs first in `build`.
  std::function<Result<Done>()> before_build;
  /// Runs for each window after it exists and before its entry page starts loading.
  std::function<Result<Done>(Window&)> window_created;
};

/// The running application: its event loop and windows.
class Application {
 public:
  virtual ~Application() = default;
  /// Creates the windows marked for start and runs the event loop until the last window has
  /// closed. An error means a window could not be set up.
  virtual Result<Done> run() = 0;
};

/// Collects hooks, then builds the application for this platform.
class ApplicationBuilder {
 public:
  /// Sets the hook called once after the start windows exist.
  ApplicationBuilder& set_setup_hook(std::function<void()> hook);
  ApplicationBuilder& set_lifecycle_hooks(LifecycleHooks hooks);

  /// Opens the display and the web engine; fails without a display.
  Result<std::unique_ptr<Application>> build(const AppDescription& description) &&;

 private:
  std::function<void()> setup_hook_;
  LifecycleHooks hooks_;
};

}  // namespace dreva::shell
