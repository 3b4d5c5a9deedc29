/*
 * Decides whether a URL is in scope by reducing it to a lower-case scheme and host, then testing
 * the deny patterns before the allow patterns, with refusal when nothing matches.
 */
#include "context/url_scope_check.hpp"

#include <glib.h>

#include <string>

namespace dreva::context {
namespace {

struct ParsedUrl {
  std::string scheme;
  std::string host;
};

std::string ascii_lower(const char* text) {
  std::string lower = text ? text : "";
  for (char& c : lower) c = g_ascii_tolower(c);
  return lower;
}

bool parse(std::string_view url, ParsedUrl& out) {
  const std::string text(url);
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return false;
  out.scheme = ascii_lower(g_uri_get_scheme(uri));
  out.host = ascii_lower(g_uri_get_host(uri));
  g_uri_unref(uri);
  // Refuses a URL such as "mailto:a", which parses but names no host.
  return !out.host.empty();
}

// An empty pattern host takes every host of its scheme. Pattern text is compared as it stands, so
// it must be lower case to match.
bool matches(const UrlPattern& pattern, const ParsedUrl& url) {
  return url.scheme == pattern.scheme && (pattern.host.empty() || url.host == pattern.host);
}

}  // namespace

bool url_allowed(const UrlScope& scope, std::string_view url) {
  ParsedUrl parsed;
  if (!parse(url, parsed)) return false;
  for (const UrlPattern& pattern : scope.deny)
    if (matches(pattern, parsed)) return false;
  for (const UrlPattern& pattern : scope.allow)
    if (matches(pattern, parsed)) return true;
  return false;
}

}  // namespace dreva::context
