#pragma once
// Test builds only: a control channel through which a test drives the running program.
//
// The test names a FIFO in DREVA_TEST_CONTROL; the program reads one command per line from it
// and answers each on standard output as "dreva-test: NAME ok|error DETAIL". Commands:
//   close            asks the window to close, as its close button does
//   window           {"label","title","width","height"} of the window as JSON
//   snapshot PATH    writes a PNG of the web view
//   eval SCRIPT      runs SCRIPT in the page; DETAIL is its value as JSON
//   async BODY       runs BODY as an async function's body; DETAIL is what its promise gives
//   devtools         "open" or "closed", as the inspector's signals last said
//   held-keys        the characters of the key presses held for a page that does not listen
//                    yet, as a JSON text
//   crash            ends the web process, as a crash would
//   dialog-answer J  queues J (JSON) as the answer of the next native dialog
//   dialogs          the native dialogs shown so far, as a JSON list of their requests
//   drop J           a synthetic file drop {"paths":[...],"position":{"x":..,"y":..}}
//   menu ID          activates the menu item ID (the menu service's action)
//   release-script   answers the page's first script, held back by DREVA_TEST_LATE_SCRIPT
// "drop", "menu" and "release-script" run the actions registered in the test hooks.
// New commands are rows of the table in test_control.cpp.

#include <glib.h>

#include <string>

#include "shell/host_runtime.hpp"
#include "shell/window.hpp"

namespace dreva::startup {

/// The control channel of one window; removes its watch when destroyed.
class TestControl {
 public:
  explicit TestControl(std::string fifo_path) : fifo_path_(std::move(fifo_path)) {}
  ~TestControl();
  TestControl(const TestControl&) = delete;
  TestControl& operator=(const TestControl&) = delete;

  /// The run-time state whose test hooks the commands reach.
  void use_runtime(shell::HostRuntime& runtime) { runtime_ = &runtime; }
  /// Starts reading commands for `window`.
  shell::Result<shell::Done> attach(shell::Window& window);

 private:
  static gboolean on_readable(gint fd, GIOCondition condition, gpointer self);
  void run_line(const std::string& line);

  std::string fifo_path_;
  shell::Window* window_ = nullptr;
  shell::HostRuntime* runtime_ = nullptr;
  int fd_ = -1;
  guint watch_ = 0;
  std::string pending_;
};

/// The actions a test build offers before any service replaces them: "drop" sends the drag
/// events of a file drop to the page's listeners.
void install_default_test_actions(shell::HostRuntime& runtime);

/// Writes one answer line of the control channel.
void test_reply(std::string_view command, bool ok, std::string_view detail);

}  // namespace dreva::startup
