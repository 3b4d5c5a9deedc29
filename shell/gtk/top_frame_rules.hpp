#pragma once
// The content rule that keeps the top frame from loading web addresses, compiled once and kept.

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/files/private_temp_folder.hpp"
#include "shell/result.hpp"

namespace dreva::shell::gtk {

struct ContentFilterUnref {
  void operator()(WebKitUserContentFilter* filter) const {
    webkit_user_content_filter_unref(filter);
  }
};

/// Owns one reference of a compiled content filter.
using ContentFilterPtr = std::unique_ptr<WebKitUserContentFilter, ContentFilterUnref>;

/// The name the rule is stored under: it changes with the rule's text, so a stored rule of
/// another text is never taken for this one.
std::string top_frame_rules_identifier();

/// Gets the compiled rule and hands it to `done`, once, on the main loop: the rule stored in
/// `folder` when there is one under this text's name, else compiled and saved there (older
/// texts' rules are removed); when `folder` cannot be made or written, or the save fails,
/// compiled into a private temporary folder that `fallback` keeps for the run.
void prepare_top_frame_rules(const std::string& folder,
                             std::optional<files::PrivateTempFolder>& fallback,
                             std::function<void(Result<ContentFilterPtr>)> done);

}  // namespace dreva::shell::gtk
