#pragma once
// Texts and exit statuses of a failed start.

#include <string_view>

namespace dreva::startup {

/// Exit status of every fatal start-up failure.
inline constexpr int kFatalExitStatus = 101;
/// Exit status when the event loop ends normally.
inline constexpr int kNormalExitStatus = 0;

/// Begins the message when the start-up thread cannot be started.
inline constexpr std::string_view kThreadCreateFailed = "unable to create thread with 8MiB stack";
/// The line written after the context build's own failure message.
inline constexpr std::string_view kContextFailed = "the generated context failed during creation";
/// Begins the message when the application cannot be built.
inline constexpr std::string_view kBuildFailed = "failed to build the application";
/// Begins the message when the window cannot be set up.
inline constexpr std::string_view kSetupFailed = "failed to set up the application";

}  // namespace dreva::startup
