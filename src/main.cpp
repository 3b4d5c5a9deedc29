// The Dreva Markdown executable.
#include "src/lib/start_application.hpp"

int main(int argc, char** argv) { return dreva::startup::process_entry(argc, argv); }
