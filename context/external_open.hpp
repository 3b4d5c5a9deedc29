#pragma once
// The external-open service's test of what it may hand to the system's handler.

#include <string_view>

namespace dreva::context {

/// True for a mailto:, tel:, http:// or https:// target (scheme in any letter case) whose part
/// after the prefix begins with a word character and is at least two characters long.
bool external_open_allowed(std::string_view target);

}  // namespace dreva::context
