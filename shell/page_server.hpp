#pragma once
// Which embedded file answers a request of the app page.

#include <optional>
#include <string>
#include <string_view>

#include "shell/file_table.hpp"

namespace dreva::shell {

/// A file chosen to answer a request: its table key, bytes and content type.
struct ServedFile {
  std::string key;
  Bytes bytes;
  std::string_view content_type;
};

/// Percent-decodes `text`; malformed escapes stay as written, invalid UTF-8 becomes U+FFFD.
std::string percent_decode(std::string_view text);

/// The file that answers the (still percent-encoded) URL path `request_path`: the path itself,
/// then with ".html", then with "/index.html", then "index.html". Nothing when even the entry
/// page is missing.
std::optional<ServedFile> serve_app_path(const FileTable& files, std::string_view request_path);

}  // namespace dreva::shell
