// The release build's seams: none. A DREVA_TEST_* switch makes the start fail loudly instead
// of being ignored, so a release binary can never be mistaken for a test build.
#include <unistd.h>

#include <string>

#include "src/lib/startup_seams.hpp"

namespace dreva::startup {

shell::Result<StartupSeams> startup_seams_from_environment() {
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view variable(*entry);
    if (variable.starts_with(kTestSwitchPrefix)) {
      const std::string name(variable.substr(0, variable.find('=')));
      return shell::Error{name + " is a switch of the test build; this is a release build"};
    }
  }
  return StartupSeams{};
}

}  // namespace dreva::startup
