#pragma once
// The HTTP client on libsoup 3.

#include <gio/gio.h>

#include <memory>

#include "shell/http_client.hpp"

namespace dreva::shell::soup {

/// How the client is set up.
struct SoupHttpClientOptions {
  /// The proxies of requests that leave the machine; null: the desktop's proxy settings.
  /// Requests to the loopback host never use a proxy.
  GProxyResolver* proxy_resolver = nullptr;
  /// Redirects followed before a request fails.
  unsigned max_redirects = 20;
};

/// An HttpClient that runs on the main thread's GLib main context and keeps its requests and
/// bodies in `resources` (the bridge's table, which outlives the client).
std::unique_ptr<HttpClient> make_soup_http_client(ResourceTable& resources,
                                                  SoupHttpClientOptions options = {});

}  // namespace dreva::shell::soup
