#pragma once
// Serving local files under the local-file scheme.

#include <webkit2/webkit2.h>

#include "shell/files/path_check.hpp"

namespace dreva::shell::gtk {

/// What the local-file scheme needs: the one path scope check.
struct LocalFileSource {
  files::PathCheck check;
};

/// Registers the local-file scheme on `context`: secure (the app page is a secure context) but
/// not CORS-enabled, so scripts of another origin cannot read what it serves. File access runs
/// on GLib's worker threads and the answer is finished on the main loop. `source` outlives the
/// context.
void register_local_file_scheme(WebKitWebContext* context, const LocalFileSource& source);

}  // namespace dreva::shell::gtk
