/*
 * Decides whether a link may go to the system's handler and in what form. Three independent tests
 * and edits work on the same raw target: one yields a refusal message for control characters or
 * excess length, one checks the scheme and the first characters after it, and one rewrites mailto:
 * links down to a few known fields. None of them calls another, so a caller has to combine them.
 */
#include "context/external_open.hpp"

#include <glib.h>

#include <algorithm>
#include <array>
#include <string>

namespace dreva::context {
namespace {

constexpr std::array<std::string_view, 4> kPrefixes{"mailto:", "tel:", "http://", "https://"};

// A regular-expression word character: a letter, digit, mark or connector such as "_".
bool is_word_character(std::string_view text) {
  const gunichar c = g_utf8_get_char_validated(text.data(), static_cast<gssize>(text.size()));
  // GLib returns -1 for invalid UTF-8 and -2 for a sequence cut off by the end of the text;
  // neither counts as a character.
  if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) return false;
  return g_unichar_isalnum(c) || g_unichar_ismark(c) ||
         g_unichar_type(c) == G_UNICODE_CONNECT_PUNCTUATION;
}

constexpr std::array<std::string_view, 4> kMailFields{"subject", "body", "cc", "bcc"};

// A field name as the mail program reads it: percent-decoded and lower-cased.
std::string decoded_name(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Both digits must lie inside the name. A "%" too near the end, or one not followed by two hex
    // digits, is copied as it stands.
    const int high = i + 2 < name.size() ? g_ascii_xdigit_value(name[i + 1]) : -1;
    const int low = i + 2 < name.size() ? g_ascii_xdigit_value(name[i + 2]) : -1;
    if (name[i] == '%' && high >= 0 && low >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += name[i];
    }
  }
  // Lower-casing comes after decoding, so a letter written as an escape is folded too: "%53ubject"
  // becomes "Subject", then "subject".
  for (char& c : out) c = g_ascii_tolower(c);
  return out;
}

bool has_control_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7f) return true;
    // U+0080 to U+009F in UTF-8.
    if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xa0)
      return true;
  }
  return false;
}

}  // namespace

std::string_view external_open_refusal(std::string_view target) {
  // Control characters are tested before the length, so a target with both problems gets the
  // control character message.
  if (has_control_character(target)) return "链接含有控制字符，未打开";
  if (target.size() > kExternalOpenMaxLength) return "链接过长（超过 8 KB），未打开";
  return {};
}

std::string external_open_target(std::string_view target) {
  constexpr std::string_view kMailto = "mailto:";
  // The size test must come first, because std::equal reads seven characters of the target. Only
  // the target's side is lower-cased; the constant already is.
  if (target.size() < kMailto.size() ||
      !std::equal(kMailto.begin(), kMailto.end(), target.begin(),
                  [](char a, char b) { return a == g_ascii_tolower(b); }))
    return std::string(target);
  std::string_view rest = target.substr(kMailto.size());
  // Drops a fragment. Without "#", find gives npos and substr keeps the whole rest.
  rest = rest.substr(0, rest.find('#'));
  const std::size_t query = rest.find('?');
  std::string out = "mailto:" + std::string(rest.substr(0, query));
  if (query == std::string_view::npos) return out;
  // The first field kept is joined with "?" and later ones with "&", whichever fields were dropped
  // before it. "MAILTO:x?attach=f&Subj%65ct=Hi&cc=y" becomes "mailto:x?subject=Hi&cc=y".
  char separator = '?';
  std::string_view fields = rest.substr(query + 1);
  while (!fields.empty()) {
    const std::size_t end = fields.find('&');
    const std::string_view field = fields.substr(0, end);
    fields = end == std::string_view::npos ? std::string_view{} : fields.substr(end + 1);
    const std::size_t equals = field.find('=');
    const std::string name = decoded_name(field.substr(0, equals));
    // A field without "=" is dropped even when its name is on the list.
    if (equals == std::string_view::npos ||
        std::find(kMailFields.begin(), kMailFields.end(), name) == kMailFields.end())
      continue;
    // The name is written in its decoded form, but the value stays percent-encoded, since decoding
    // a "%26" in it would start a new field.
    out += separator + name + std::string(field.substr(equals));
    separator = '&';
  }
  return out;
}

bool external_open_allowed(std::string_view target) {
  // The test is "^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+" on the target with its scheme
  // lower-cased: the prefix, one word character, then at least one more character other
  // than a line feed.
  const std::size_t colon = target.find(':');
  if (colon == std::string_view::npos) return false;
  std::string lowered(target);
  // Only the part before the first colon is folded; the rest keeps its letter case.
  for (std::size_t i = 0; i < colon; ++i) lowered[i] = g_ascii_tolower(lowered[i]);
  for (std::string_view prefix : kPrefixes) {
    if (!std::string_view(lowered).starts_with(prefix)) continue;
    const std::string_view rest = std::string_view(lowered).substr(prefix.size());
    // No target can start with two of the prefixes, so a failure here is final and the others need
    // no try.
    if (rest.empty() || !is_word_character(rest)) return false;
    // Stepping by a whole UTF-8 character is valid because the check above has validated it.
    // "tel:12" passes, "tel:1" does not, and neither does a lone two-byte letter, where skipped
    // equals the size.
    const char* second = g_utf8_next_char(rest.data());
    const std::size_t skipped = static_cast<std::size_t>(second - rest.data());
    return skipped < rest.size() && rest[skipped] != '\n';
  }
  return false;
}

}  // namespace dreva::context
