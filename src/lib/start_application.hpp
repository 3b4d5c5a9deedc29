#pragma once
// Process entry and start-up of the host.

#include <string>
#include <vector>

#include "src/lib/startup_seams.hpp"

namespace dreva::startup {

/// The program's entry: reads the seams, starts the application, answers the exit status
/// (0 when the window closed, 101 after a fatal start-up failure).
int process_entry(int argc, char** argv);

/// The start-up sequence: the context on its own thread, the services and their commands, the
/// application, then the event loop until the last window closes. Answers the exit status.
int start_application(StartupSeams seams, std::vector<std::string> argv = {});

/// Writes "WHAT: ERROR" to standard error and answers the fatal exit status.
int fail(std::string_view what, std::string_view error);

}  // namespace dreva::startup
