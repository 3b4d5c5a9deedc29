#pragma once
// A window of the shell with its web view, as the rest of the program sees it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/desktop/desktop_commands.hpp"
#include "shell/desktop/events.hpp"
#include "shell/result.hpp"

namespace dreva::shell {

class MenuService;

/// Inner size of a window in logical pixels.
struct WindowSize {
  int width = 0;
  int height = 0;
};

/// One native window holding one web view.
class Window {
 public:
  virtual ~Window() = default;
  /// The label the window was created with ("main").
  virtual std::string_view label() const = 0;
  virtual std::string title() const = 0;
  /// The only way the window title changes; the page's <title> is never copied onto it.
  virtual void set_title(std::string_view title) = 0;
  virtual WindowSize inner_size() const = 0;
  /// Asks the window to close, as its close button does.
  virtual void close() = 0;
  /// Runs `script` in the page and hands back its value as JSON text.
  virtual void evaluate_script(std::string_view script,
                               std::function<void(Result<std::string>)> done) = 0;
  /// Runs `body` as the body of an async function in the page and hands back the value its
  /// promise settles with, as JSON text; a rejection is an error.
  virtual void call_async_script(std::string_view body,
                                 std::function<void(Result<std::string>)> done) = 0;
  /// Writes a PNG picture of the web view's visible area to `path`.
  virtual void save_snapshot(std::string path, std::function<void(Result<Done>)> done) = 0;
  /// Copies the page's console messages to the process's output (WebKit writes them to
  /// standard error); a diagnostic of test runs.
  virtual void set_console_to_stdout(bool on) = 0;
  /// Opens the developer tools when they are closed, closes them when open.
  virtual void toggle_devtools() = 0;
  /// Whether the developer tools are open, as their own signals last said.
  virtual bool devtools_open() const = 0;
  /// Runs the page's window.print() from the main loop, after the current call has been
  /// answered, so the page gets its after-print event; fails when the window is gone.
  virtual Result<Done> print_page() = 0;
  /// The page listens for keys now: the keys typed into the window since it opened, held for
  /// the page until then, go to it in their order, and later ones go as they come.
  virtual void deliver_held_keys() {}
  /// Test builds: the characters of the key presses held for the page so far.
  virtual std::string held_key_text() const { return ""; }
  /// Test builds: ends the web process, as a crash would.
  virtual void terminate_web_process() = 0;
  /// Test builds: print into this PDF file instead of showing the modal print dialog.
  virtual void print_to_file(std::string path) = 0;
  /// The dialog, window and app services acting on this window; none when it has none.
  virtual std::optional<desktop::DesktopServices> desktop_services() { return std::nullopt; }
  /// The window's close-request and drag events; null when it has no services.
  virtual desktop::WindowEvents* window_events() { return nullptr; }
  /// The menu service of this window's menu bar; null when it has none.
  virtual MenuService* menu_service() { return nullptr; }
};

}  // namespace dreva::shell
