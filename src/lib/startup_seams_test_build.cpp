// The test build's seams, chosen by environment switches:
//   DREVA_TEST_FAIL=thread|context|application|window  injects that start-up failure
//   DREVA_TEST_CONTROL=FIFO                             opens the control channel (test_control.hpp)
//   DREVA_TEST_PRINT_TO=PDF                             prints into PDF instead of the print dialog
//   DREVA_TEST_FAIL_SETTINGS_WRITE=1                    every settings write fails between its
//                                                       write and its rename (a crash mid-write)
//   DREVA_TEST_BROKEN_PAGE=1                            serves the entry page without its root
//                                                       element, so the page's start fails
//   DREVA_TEST_NATIVE_DIALOGS=1                         shows the real dialogs, answered by keys
//   DREVA_TEST_LATE_SCRIPT=1                            holds the page's first script back until
//                                                       the control channel's "release-script"
// External open only records: "dreva-test: external-open URL" on standard output. Without
// DREVA_TEST_NATIVE_DIALOGS, dialogs answer from the control channel's dialog-answer queue
// (cancelled when it is empty) and are kept for its "dialogs" command. The "--automation" argument hands the web view to WebDriver.
// Every test start also copies the page's console to standard output.
#include <glib.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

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
constexpr std::string_view kBrokenPageSwitch = "DREVA_TEST_BROKEN_PAGE";
constexpr std::string_view kNativeDialogsSwitch = "DREVA_TEST_NATIVE_DIALOGS";
constexpr std::string_view kLateScriptSwitch = "DREVA_TEST_LATE_SCRIPT";
constexpr std::string_view kScriptFolder = "/assets/";
constexpr std::string_view kScriptSuffix = ".js";
constexpr std::string_view kEntryPage = "/index.html";
constexpr std::string_view kRootElement = R"(<div id="dreva-root"></div>)";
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

// The embedded files with the root element cut out of the entry page: the page's real start-up
// meets a page that lacks it. Should the markup change, the page starts normally and the check
// that expects the failure says so.
class PageWithoutRoot final : public shell::FileTable {
 public:
  explicit PageWithoutRoot(const shell::FileTable& files) : files_(files) {}

  std::optional<shell::Bytes> lookup(std::string_view path) const override {
    std::optional<shell::Bytes> bytes = files_.lookup(path);
    if (!bytes || path != kEntryPage) return bytes;
    const std::string_view page(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (const std::size_t at = page.find(kRootElement); at != std::string_view::npos) {
      const auto from = bytes->begin() + static_cast<std::ptrdiff_t>(at);
      bytes->erase(from, from + static_cast<std::ptrdiff_t>(kRootElement.size()));
    }
    return bytes;
  }

  void for_each(const std::function<void(std::string_view, std::span<const std::uint8_t>)>& visit)
      const override {
    files_.for_each(visit);
  }

 private:
  const shell::FileTable& files_;
};

// The page's first script, held back until the test lets it go: the window stays blank, its
// page without a script of its own, as while WebKit loads it on a slow start.
struct LateScript {
  bool held = false;
  std::function<void()> answer;

  void gate(std::string_view path, std::function<void()> answer_now) {
    if (held || !path.starts_with(kScriptFolder) || !path.ends_with(kScriptSuffix))
      return answer_now();
    held = true;
    answer = std::move(answer_now);
    test_reply("script-held", true, path);
  }

  shell::Result<std::string> release() {
    if (!answer) return shell::Error{"no script is held"};
    std::function<void()> send = std::move(answer);
    answer = nullptr;
    send();
    return std::string("released");
  }
};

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
  // What the web view asked of the local-file scheme: a test sees which paths a page reaches.
  seams.local_file_requested = [](std::string_view path) { test_reply("local-file", true, path); };

  const char* native_dialogs = get(kNativeDialogsSwitch);
  if (native_dialogs && std::string_view(native_dialogs) != "1")
    return shell::Error{std::string(kNativeDialogsSwitch) + ": expected 1, not " + native_dialogs};
  if (!native_dialogs)
    seams.make_dialogs = [](shell::HostRuntime& runtime) -> std::unique_ptr<shell::desktop::Dialogs> {
      return std::make_unique<shell::desktop::ScriptedDialogs>(
          [&runtime] { return runtime.test.take_dialog_answer(); },
          [&runtime](const nlohmann::json& request) { runtime.test.record_dialog(request); });
    };

  if (const char* value = get(kFailSettingsWriteSwitch)) {
    if (std::string_view(value) != "1")
      return shell::Error{std::string(kFailSettingsWriteSwitch) + ": expected 1, not " + value};
    seams.services.before_settings_rename = [](const std::string&) -> shell::Result<shell::Done> {
      return shell::Error{"injected by DREVA_TEST_FAIL_SETTINGS_WRITE before the rename"};
    };
  }

  if (const char* value = get(kBrokenPageSwitch)) {
    if (std::string_view(value) != "1")
      return shell::Error{std::string(kBrokenPageSwitch) + ": expected 1, not " + value};
    seams.served_files = [](const shell::FileTable& files) -> std::unique_ptr<shell::FileTable> {
      return std::make_unique<PageWithoutRoot>(files);
    };
  }

  std::shared_ptr<LateScript> late_script;
  if (const char* value = get(kLateScriptSwitch)) {
    if (std::string_view(value) != "1")
      return shell::Error{std::string(kLateScriptSwitch) + ": expected 1, not " + value};
    late_script = std::make_shared<LateScript>();
    seams.app_file_gate = [late_script](std::string_view path, std::function<void()> answer) {
      late_script->gate(path, std::move(answer));
    };
  }

  std::optional<std::string> print_file;
  if (const char* path = get(kPrintSwitch)) print_file = path;
  std::shared_ptr<TestControl> control;
  if (const char* fifo = get(kControlSwitch)) control = std::make_shared<TestControl>(fifo);
  seams.runtime_ready = [control, late_script](shell::HostRuntime& runtime) {
    runtime.test.enable();
    install_default_test_actions(runtime);
    if (late_script)
      runtime.test.add_action("release-script",
                              [late_script](std::string_view) { return late_script->release(); });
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
