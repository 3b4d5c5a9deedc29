#pragma once
// The external-open service's test of what it may hand to the system's handler.

#include <cstddef>
#include <string>
#include <string_view>

namespace dreva::context {

/// True for a mailto:, tel:, http:// or https:// target (scheme in any letter case) whose part
/// after the prefix begins with a word character and is at least two characters long.
bool external_open_allowed(std::string_view target);

/// The longest target handed to the system's handler, in bytes.
inline constexpr std::size_t kExternalOpenMaxLength = 8 * 1024;

/// Why the target must not reach the system's handler at all, as the message the user sees: it
/// holds a control character (C0, DEL or C1), which a handler may read as a separator, or it is
/// longer than kExternalOpenMaxLength. Empty when it may.
std::string_view external_open_refusal(std::string_view target);

/// What the handler is given for an allowed target: a mailto: address keeps only its recipient
/// and the subject, body, cc and bcc fields (so no "attach" or other field a mail program would
/// act on); any other target as it is.
std::string external_open_target(std::string_view target);

}  // namespace dreva::context
