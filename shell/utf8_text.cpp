#include "shell/utf8_text.hpp"

namespace dreva::shell {

std::string valid_utf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  const std::size_t n = text.size();
  out.reserve(n);
  for (std::size_t i = 0; i < n;) {
    const std::uint8_t lead = bytes[i];
    if (lead < 0x80) {
      // Runs of ASCII, the bulk of any tool's output, go over in one append.
      std::size_t end = i + 1;
      while (end < n && bytes[end] < 0x80) ++end;
      out.append(text.substr(i, end - i));
      i = end;
      continue;
    }
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;  // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    if (length == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    // The longest valid prefix is one maximal subpart: one replacement for all of it.
    std::size_t valid = 1;
    while (valid < length && i + valid < n) {
      const std::uint8_t b = bytes[i + valid];
      const bool ok = valid == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
      if (!ok) break;
      ++valid;
    }
    if (valid == length)
      out.append(text.substr(i, length));
    else
      out += kReplacement;
    i += valid;
  }
  return out;
}

}  // namespace dreva::shell
