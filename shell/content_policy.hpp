#pragma once
// The content-security policy of the app page.

#include <string_view>

namespace dreva::shell {

/// Name of the response header that carries the policy.
inline constexpr std::string_view kContentPolicyHeader = "Content-Security-Policy";

/// The policy sent with every app-scheme response. The page renders documents written by
/// others while it holds a bridge that can run programs, so no inline script, no inline
/// handlers and no javascript: URLs ('unsafe-inline' is absent from script-src). Inline styles
/// stay allowed for KaTeX and Mermaid; images and media come from anywhere; embeds frame
/// http and https pages; <base> may point only at the app or at a local folder.
inline constexpr std::string_view kContentPolicy =
    "default-src 'self'; "
    "script-src 'self'; "
    "object-src 'none'; "
    "base-uri 'self' dreva-file:; "
    "style-src 'self' 'unsafe-inline'; "
    "img-src * data: blob: dreva-file:; "
    "media-src * data: blob: dreva-file:; "
    "font-src 'self' data:; "
    "frame-src http: https:; "
    "connect-src 'self'";

}  // namespace dreva::shell
