/*
 * Turns bytes into C++ literal text and replaces a generated source only when its content differs.
 */
#include "context/generator/source_writer.hpp"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace dreva::context::generator {

std::string string_literal(std::string_view bytes) {
  constexpr std::size_t kLineBytes = 96;
  std::string out = "\"";
  std::size_t on_line = 0;
  for (unsigned char c : bytes) {
    // The limit counts input bytes, not characters written, so a line of escapes grows to four
    // times 96. Adjacent literals are joined again by the compiler.
    if (on_line == kLineBytes) {
      out += "\"\n    \"";
      on_line = 0;
    }
    // '?' is escaped so no character pair reads as a trigraph in older modes.
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out.push_back(static_cast<char>(c));
    } else {
      // A backslash, three octal digits and the terminator: the largest byte, 255, gives "\377".
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\%03o", c);
      out += escaped;
    }
    ++on_line;
  }
  out += "\"";
  return out;
}

bool write_if_changed(const std::string& path, const std::string& text) {
  {
    std::ifstream existing(path, std::ios::binary);
    if (existing) {
      std::ostringstream current;
      current << existing.rdbuf();
      if (current.str() == text) return true;
    }
  }
  // The text goes to a neighbouring file first and is then renamed over the target, so readers of
  // the path don't meet a half-written source.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!(out << text)) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace dreva::context::generator
