#pragma once
// Handing a URL to the desktop's default handler.

#include <functional>
#include <string_view>

#include "shell/result.hpp"

namespace dreva::shell {

/// Opens a URL outside the program; the test build swaps in a recording one.
using ExternalOpener = std::function<Result<Done>(std::string_view url)>;

/// The desktop's default handler for the URL's scheme, started without a shell.
Result<Done> open_with_default_handler(std::string_view url);

}  // namespace dreva::shell
