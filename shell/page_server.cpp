/*
 * Maps a request path to a file in the table. The path is decoded and given exactly one added
 * leading slash, then a fixed list of keys is tried until one is found.
 */
#include "shell/page_server.hpp"

#include <glib.h>

#include <array>
#include <memory>

#include "shell/content_type.hpp"
#include "shell/utf8_text.hpp"

namespace dreva::shell {
namespace {

constexpr std::string_view kEntryPage = "index.html";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string raw;
  raw.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '%' without two hex digits after it is copied as it stands. In "a%20b" the digits give 2 *
    // 16 + 0 = 32, a space.
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]);
      int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        raw.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    raw.push_back(text[i]);
  }
  // Checked only after decoding everything, since one character may span several escapes, as in
  // "%C3%A9".
  return valid_utf8(raw);
}

std::optional<ServedFile> serve_app_path(const FileTable& files, std::string_view request_path) {
  std::string_view trimmed = request_path;
  if (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
  std::string path = percent_decode(trimmed);
  if (path.empty())
    path = kEntryPage;
  else if (path.front() == '/')
    path.erase(0, 1);

  const std::string key = "/" + path;
  // For "/docs" this tries "/docs", "/docs.html", "/docs/index.html" and "/index.html".
  const std::array candidates{key, key + ".html", key + "/index.html",
                              "/" + std::string(kEntryPage)};
  for (const std::string& candidate : candidates) {
    if (std::optional<Bytes> bytes = files.lookup(candidate)) {
      // The request's own path names the type where the bytes carry no signature.
      std::string_view type = content_type_for(key, *bytes);
      return ServedFile{candidate, std::move(*bytes), type};
    }
  }
  return std::nullopt;
}

}  // namespace dreva::shell
