#pragma once
// The URL schemes the web view knows besides the web's own.

#include <string_view>

namespace dreva::shell {

/// Scheme of the app's own pages, served from the embedded file table.
inline constexpr std::string_view kAppScheme = "dreva";
/// Host part of every app URL; scheme and host together are the page's fixed origin.
inline constexpr std::string_view kAppHost = "app";
/// Origin of the app page ("dreva://app"), the only origin the host answers.
inline constexpr std::string_view kAppOrigin = "dreva://app";
/// Scheme through which the page shows local files (images beside a document).
inline constexpr std::string_view kLocalFileScheme = "dreva-file";

}  // namespace dreva::shell
