// The program's entry, linked into each executable beside its own seams.
#include "src/lib/start_application.hpp"

namespace dreva::startup {

int process_entry(int /*argc*/, char** /*argv*/) {
  // The command line is the page's business (it asks for start-up files); the main thread
  // keeps its OS name, which is the process name that ps and top show.
  shell::Result<StartupSeams> seams = startup_seams_from_environment();
  if (!seams) return fail("refusing to start", seams.error());
  return start_application(std::move(*seams));
}

}  // namespace dreva::startup
