#pragma once
// The page's latest text, held by the host: a web process that dies takes none of it along.

#include <string>

#include <nlohmann/json.hpp>

namespace dreva::shell {

/// What the page last handed over: its text, whether that text is unsaved, and the page's own
/// record of the document (path, what was read), kept as sent. Main thread only.
struct PageDraft {
  bool present = false;
  bool dirty = false;
  std::string text;
  nlohmann::json state;
};

}  // namespace dreva::shell
