/*
 * Lets a test drive the window through text lines read from a FIFO. attach opens the FIFO and puts
 * a watch on the GLib main loop; on_readable collects bytes and cuts them into lines, and run_line
 * looks each one up in kCommands. A handler acts on the window directly or on the test hooks of
 * the run-time state, and answers through test_reply. use_runtime has to come before the commands
 * that need the hooks, which otherwise answer with an error.
 */
#include "src/lib/test_control.hpp"

#include <fcntl.h>
#include <glib-unix.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <nlohmann/json.hpp>

namespace dreva::startup {
namespace {

using Handler = void (*)(shell::Window&, shell::HostRuntime*, const std::string& argument);

// One row of the command table. The handler is a plain function pointer, so the table can be
// constexpr; a row's lambda must not capture anything.
struct Command {
  std::string_view name;
  Handler run;
};

void reply_result(std::string_view name, const shell::Result<std::string>& result) {
  test_reply(name, result.ok(), result.ok() ? result.value() : result.error());
}

// Runs an action registered under `name` in the test hooks, so what a command does can be set up
// outside this table. The runtime is null until use_runtime was called.
void run_action(shell::HostRuntime* runtime, std::string_view name, std::string_view argument) {
  if (!runtime) return test_reply(name, false, "no run-time state");
  reply_result(name, runtime->test.run_action(name, argument));
}

constexpr std::array kCommands{
    Command{"close",
            [](shell::Window& window, shell::HostRuntime*, const std::string&) {
              // The answer goes out before the close, so the test gets it even if closing ends the
              // program.
              test_reply("close", true, "");
              window.close();
            }},
    Command{"window",
            [](shell::Window& window, shell::HostRuntime*, const std::string&) {
              const shell::WindowSize size = window.inner_size();
              const nlohmann::json info{{"label", window.label()},
                                        {"title", window.title()},
                                        {"width", size.width},
                                        {"height", size.height}};
              test_reply("window", true, info.dump());
            }},
    Command{"snapshot",
            [](shell::Window& window, shell::HostRuntime*, const std::string& path) {
              // The callback holds its own copy of the path, because `path` refers to a local of
              // run_line that may be gone when the snapshot is done. The next command may run
              // before this answer is written.
              window.save_snapshot(path, [path](shell::Result<shell::Done> saved) {
                test_reply("snapshot", saved.ok(), saved.ok() ? path : saved.error());
              });
            }},
    Command{"eval",
            [](shell::Window& window, shell::HostRuntime*, const std::string& script) {
              window.evaluate_script(script, [](shell::Result<std::string> value) {
                reply_result("eval", value);
              });
            }},
    Command{"async",
            [](shell::Window& window, shell::HostRuntime*, const std::string& body) {
              window.call_async_script(body, [](shell::Result<std::string> value) {
                reply_result("async", value);
              });
            }},
    Command{"devtools",
            [](shell::Window& window, shell::HostRuntime*, const std::string&) {
              test_reply("devtools", true, window.devtools_open() ? "open" : "closed");
            }},
    Command{"held-keys",
            [](shell::Window& window, shell::HostRuntime*, const std::string&) {
              test_reply("held-keys", true, nlohmann::json(window.held_key_text()).dump());
            }},
    Command{"crash",
            [](shell::Window& window, shell::HostRuntime*, const std::string&) {
              test_reply("crash", true, "");
              window.terminate_web_process();
            }},
    Command{"dialog-answer",
            [](shell::Window&, shell::HostRuntime* runtime, const std::string& answer) {
              // With exceptions turned off, malformed JSON comes back as a discarded value, which
              // the next line answers as an error.
              nlohmann::json value = nlohmann::json::parse(answer, nullptr, false);
              if (!runtime || value.is_discarded()) return test_reply("dialog-answer", false, answer);
              runtime->test.push_dialog_answer(std::move(value));
              test_reply("dialog-answer", true, answer);
            }},
    Command{"dialogs",
            [](shell::Window&, shell::HostRuntime* runtime, const std::string&) {
              if (!runtime) return test_reply("dialogs", false, "no run-time state");
              test_reply("dialogs", true, nlohmann::json(runtime->test.shown_dialogs()).dump());
            }},
    Command{"drop", [](shell::Window&, shell::HostRuntime* runtime,
                       const std::string& drop) { run_action(runtime, "drop", drop); }},
    Command{"menu", [](shell::Window&, shell::HostRuntime* runtime,
                       const std::string& id) { run_action(runtime, "menu", id); }},
    Command{"release-script", [](shell::Window&, shell::HostRuntime* runtime,
                                 const std::string& none) { run_action(runtime, "release-script", none); }},
};

}  // namespace

void install_default_test_actions(shell::HostRuntime& runtime) {
  // The action keeps a reference to the runtime, so the runtime must outlive it.
  runtime.test.add_action("drop", [&runtime](std::string_view argument) -> shell::Result<std::string> {
    nlohmann::json drop = nlohmann::json::parse(argument, nullptr, false);
    // Text that does not parse gives a discarded value, which is no object either, so both cases
    // end here.
    if (!drop.is_object() || !drop.contains("paths"))
      return shell::Error{"a drop is {\"paths\":[...],\"position\":{...}}"};
    const nlohmann::json position = drop.value("position", nlohmann::json{{"x", 0}, {"y", 0}});
    std::vector<std::string> paths;
    // Entries that are not strings are skipped; {"paths":["/a.md",3]} drops just "/a.md".
    for (const nlohmann::json& path : drop["paths"])
      if (path.is_string()) paths.push_back(path.get<std::string>());
    const shell::desktop::Position at{position.value("x", 0.0), position.value("y", 0.0)};
    // The window's own drop path, the one a drag from outside takes.
    shell::desktop::WindowEvents* events =
        runtime.main_window ? runtime.main_window->window_events() : nullptr;
    if (!events) return shell::Error{"no window events"};
    // The three events come in the order of a real drag, all at the same position, so listeners
    // that prepare on enter are ready for the drop.
    events->drag_enter(paths, at);
    events->drag_over(at);
    events->drag_drop(paths, at);
    return std::string("dropped");
  });
}

void test_reply(std::string_view command, bool ok, std::string_view detail) {
  // The views need not end in a NUL, so their lengths are passed along.
  std::printf("dreva-test: %.*s %s %.*s\n", static_cast<int>(command.size()), command.data(),
              ok ? "ok" : "error", static_cast<int>(detail.size()), detail.data());
  // Standard output is block-buffered when it is a pipe, and a waiting test would not see the line
  // without the flush.
  std::fflush(stdout);
}

TestControl::~TestControl() {
  // The watch goes first: it holds a raw pointer to this object and must not fire on a closed
  // descriptor.
  if (watch_ != 0) g_source_remove(watch_);
  if (fd_ >= 0) close(fd_);
}

shell::Result<shell::Done> TestControl::attach(shell::Window& window) {
  // Set before the watch exists, since run_line dereferences the window without a check. The
  // window must outlive the watch.
  window_ = &window;
  // Read and write: opening never blocks, and the FIFO never reports an end when a writer
  // closes, so the test may send each command with its own `echo`.
  fd_ = open(fifo_path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0)
    return shell::Error{"cannot open the test control FIFO " + fifo_path_ + ": " +
                        std::strerror(errno)};
  watch_ = g_unix_fd_add(fd_, G_IO_IN, &TestControl::on_readable, this);
  return shell::done;
}

gboolean TestControl::on_readable(gint fd, GIOCondition, gpointer self) {
  auto* control = static_cast<TestControl*>(self);
  char buffer[4096];
  // Reads until the FIFO is empty. The descriptor is non-blocking, so the last read fails instead
  // of stalling the main loop.
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    control->pending_.append(buffer, static_cast<std::size_t>(n));
  }
  // A read may stop in the middle of a line, so the tail waits in pending_: "clo" runs nothing
  // until "se" and a newline arrive.
  for (std::size_t end; (end = control->pending_.find('\n')) != std::string::npos;) {
    const std::string line = control->pending_.substr(0, end);
    // The line is taken out before it runs, so pending_ holds only lines not yet started.
    control->pending_.erase(0, end + 1);
    control->run_line(line);
  }
  return G_SOURCE_CONTINUE;
}

void TestControl::run_line(const std::string& line) {
  // Only the first space splits: "eval 1 + 2" gives the name "eval" and the argument "1 + 2".
  // Without a space the whole line is the name and the argument is empty.
  const std::size_t space = line.find(' ');
  const std::string name = line.substr(0, space);
  const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
  for (const Command& command : kCommands) {
    if (command.name == name) {
      command.run(*window_, runtime_, argument);
      return;
    }
  }
  // An empty line ends here too, with an empty name in its answer.
  test_reply(name, false, "unknown command");
}

}  // namespace dreva::startup
