#pragma once
// Writing generated C++ sources.

#include <string>
#include <string_view>

namespace dreva::context::generator {

/// `bytes` as a C++ string literal: printable ASCII as is, everything else as 3-digit octal
/// escapes (unambiguous whatever follows), split into lines of adjacent literals.
std::string string_literal(std::string_view bytes);

/// Writes `text` to `path` unless the file already holds exactly that, so an unchanged
/// front-end folder does not make the build recompile the table. False when writing fails.
bool write_if_changed(const std::string& path, const std::string& text);

}  // namespace dreva::context::generator
