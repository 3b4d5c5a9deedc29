#pragma once
// The HTTP client's URL scope.

#include <string_view>

#include "context/access_table.hpp"

namespace dreva::context {

/// True when `url` parses and its scheme and host match an allow pattern and no deny pattern.
/// The host is compared as the URL parser reads it, so "http://127.0.0.1@evil.com" is evil.com.
bool url_allowed(const UrlScope& scope, std::string_view url);

}  // namespace dreva::context
