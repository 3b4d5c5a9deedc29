#pragma once
// The start-up thread that builds the application context.

#include <cstddef>
#include <functional>
#include <string_view>

#include "shell/result.hpp"

namespace dreva::startup {

/// The start-up thread's stack: exactly 8 MiB, not the platform's default.
inline constexpr std::size_t kStartupStackBytes = 8 * 1024 * 1024;
/// The start-up thread's name; Linux allows at most 15 bytes.
inline constexpr std::string_view kStartupThreadName = "dreva-context";
static_assert(kStartupThreadName.size() <= 15);

/// How the start-up thread is started.
struct StartupThreadOptions {
  std::size_t stack_bytes = kStartupStackBytes;
  std::string_view name = kStartupThreadName;
  /// Non-zero: creating the thread fails with this error number (test builds only set it).
  int injected_create_error = 0;
};

/// Runs `body` on a new thread with the options' stack and name and waits for it to end.
/// Fails with "unable to create thread with 8MiB stack: ..." when the thread cannot start.
shell::Result<shell::Done> run_on_startup_thread(std::function<void()> body,
                                                 const StartupThreadOptions& options = {});

}  // namespace dreva::startup
