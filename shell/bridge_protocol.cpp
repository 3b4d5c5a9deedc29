/*
 * Supports the page's bridge with a secret: one function draws the token, one writes the script
 * that gives it to the page, and one compares two such texts.
 */
#include "shell/bridge_protocol.hpp"

#include <sys/random.h>

#include <array>
#include <cstdint>
#include <cstdio>

namespace dreva::shell {

std::string new_bridge_token() {
  std::array<std::uint8_t, 32> random{};
  std::size_t filled = 0;
  while (filled < random.size()) {
    const ssize_t n = getrandom(random.data() + filled, random.size() - filled, 0);
    // A short read fills part of the array and the next pass asks for the rest; an interrupted
    // call adds nothing and is repeated.
    if (n > 0) filled += static_cast<std::size_t>(n);
  }
  std::string token;
  for (std::uint8_t byte : random) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", byte);
    token += hex;
  }
  return token;
}

// The token is pasted between single quotes unescaped, so it must hold no quote or backslash;
// hexadecimal digits meet that.
std::string bridge_bootstrap_script(std::string_view token) {
  // Frozen and non-configurable, so no later script can swap the dispatcher slot or the token;
  // frames of other origins cannot reach this window's properties at all.
  return "(() => {\n"
         "  let dispatcher = null;\n"
         "  const ipc = Object.freeze({\n"
         "    token: '" + std::string(token) + "',\n"
         "    path: '" + std::string(kIpcPath) + "',\n"
         "    setDispatcher(fn) { if (dispatcher === null && typeof fn === 'function') dispatcher = fn; },\n"
         "    dispatch(message) { if (dispatcher !== null) dispatcher(message); },\n"
         "  });\n"
         "  Object.defineProperty(window, '" + std::string(kPageObject) + "', { value: ipc });\n"
         "})();\n";
}

bool same_secret(std::string_view a, std::string_view b) {
  // Differences collect in diff without an early exit: "ab" against "ad" leaves 6. Unequal lengths
  // start it at 1, and since bits are only added it can't return to 0.
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  for (std::size_t i = 0; i < a.size(); ++i)
    diff |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
  return diff == 0;
}

}  // namespace dreva::shell
