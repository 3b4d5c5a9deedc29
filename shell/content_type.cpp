/*
 * Picks the content type of a served file from its bytes and its path. The signature table comes
 * first, then the HTML test, then the extension table, and the first match wins. A path ending in
 * ".svg" skips both byte tests, and a file that nothing matches gets the default type.
 */
#include "shell/content_type.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace dreva::shell {
namespace {

struct Signature {
  // Entries with zero bytes are built with an explicit length, since a plain literal would end at
  // the first zero.
  std::string_view magic;
  std::string_view type;
};

// Binary signatures first; the font types are the ones the page's engines expect.
constexpr std::array kSignatures{
    Signature{"\x89PNG\r\n\x1a\n", "image/png"},
    Signature{std::string_view("\0\0\1\0", 4), "image/vnd.microsoft.icon"},
    Signature{"wOFF", "application/font-woff"},
    Signature{"wOF2", "font/woff2"},
    Signature{std::string_view("\0\1\0\0", 4), "application/font-sfnt"},
    Signature{"OTTO", "application/font-sfnt"},
    Signature{std::string_view("\0asm", 4), "application/wasm"},
};

struct Extension {
  std::string_view suffix;
  std::string_view type;
};

// Each suffix includes its dot, so "a.json" is not taken for ".js". Case counts, so "a.PNG" finds
// no entry here.
constexpr std::array kExtensions{
    Extension{".js", "text/javascript"},     Extension{".mjs", "text/javascript"},
    Extension{".css", "text/css"},           Extension{".html", "text/html"},
    Extension{".svg", "image/svg+xml"},      Extension{".json", "application/json"},
    Extension{".wasm", "application/wasm"},  Extension{".woff2", "font/woff2"},
    Extension{".woff", "application/font-woff"}, Extension{".ttf", "application/font-sfnt"},
    Extension{".png", "image/png"},          Extension{".ico", "image/vnd.microsoft.icon"},
};

constexpr std::string_view kDefaultType = "text/html";

bool starts_with_bytes(std::span<const std::uint8_t> bytes, std::string_view magic) {
  return bytes.size() >= magic.size() &&
         std::equal(magic.begin(), magic.end(), bytes.begin(),
                    [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

// An HTML document: optional white space and byte-order mark, then "<!doctype html" or "<html".
bool looks_like_html(std::span<const std::uint8_t> bytes) {
  std::size_t i = 0;
  // The mark is skipped only when all three bytes are present, so i never passes the size and the
  // subtraction below can't wrap.
  if (starts_with_bytes(bytes, "\xEF\xBB\xBF")) i = 3;
  while (i < bytes.size() && std::isspace(bytes[i])) ++i;
  for (std::string_view opener : {std::string_view("<!doctype html"), std::string_view("<html")}) {
    if (bytes.size() - i < opener.size()) continue;
    bool same = true;
    // Only the input is lowered, so "<HTML>" matches, and the openers in the list must themselves
    // be lower case.
    for (std::size_t k = 0; k < opener.size() && same; ++k)
      same = std::tolower(bytes[i + k]) == opener[k];
    if (same) return true;
  }
  return false;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::string_view content_type_for(std::string_view path, std::span<const std::uint8_t> bytes) {
  // An svg file is text that could open like anything; its extension decides.
  if (!ends_with(path, ".svg")) {
    for (const Signature& s : kSignatures)
      if (starts_with_bytes(bytes, s.magic)) return s.type;
    // Content beats extension: "a.js" starting with "<html" is served as HTML.
    if (looks_like_html(bytes)) return "text/html";
  }
  for (const Extension& e : kExtensions)
    if (ends_with(path, e.suffix)) return e.type;
  return kDefaultType;
}

}  // namespace dreva::shell
