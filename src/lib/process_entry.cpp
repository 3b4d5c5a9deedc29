// The program's entry, linked into each executable beside its own seams.
#include <csignal>

#include "src/lib/start_application.hpp"

namespace dreva::startup {

int process_entry(int argc, char** argv) {
  // A write past the file-size limit (ulimit -f) fails with EFBIG and is reported; the signal's
  // default would end the program and the unsaved text with it.
  std::signal(SIGXFSZ, SIG_IGN);
  // Copied before the toolkit starts: GTK may take its own options out of argv.
  std::vector<std::string> arguments(argv, argv + argc);
  // The main thread keeps its OS name, which is the process name that ps and top show.
  shell::Result<StartupSeams> seams = startup_seams_from_environment();
  if (!seams) return fail("refusing to start", seams.error());
  return start_application(std::move(*seams), std::move(arguments));
}

}  // namespace dreva::startup
