#include "context/external_open.hpp"

#include <glib.h>

#include <array>
#include <string>

namespace dreva::context {
namespace {

constexpr std::array<std::string_view, 4> kPrefixes{"mailto:", "tel:", "http://", "https://"};

// A regular-expression word character: a letter, digit, mark or connector such as "_".
bool is_word_character(std::string_view text) {
  const gunichar c = g_utf8_get_char_validated(text.data(), static_cast<gssize>(text.size()));
  if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) return false;
  return g_unichar_isalnum(c) || g_unichar_ismark(c) ||
         g_unichar_type(c) == G_UNICODE_CONNECT_PUNCTUATION;
}

}  // namespace

bool external_open_allowed(std::string_view target) {
  // The test is "^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+" on the target with its scheme
  // lower-cased: the prefix, one word character, then at least one more character other
  // than a line feed.
  const std::size_t colon = target.find(':');
  if (colon == std::string_view::npos) return false;
  std::string lowered(target);
  for (std::size_t i = 0; i < colon; ++i) lowered[i] = g_ascii_tolower(lowered[i]);
  for (std::string_view prefix : kPrefixes) {
    if (!std::string_view(lowered).starts_with(prefix)) continue;
    const std::string_view rest = std::string_view(lowered).substr(prefix.size());
    if (rest.empty() || !is_word_character(rest)) return false;
    const char* second = g_utf8_next_char(rest.data());
    const std::size_t skipped = static_cast<std::size_t>(second - rest.data());
    return skipped < rest.size() && rest[skipped] != '\n';
  }
  return false;
}

}  // namespace dreva::context
