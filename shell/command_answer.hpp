#pragma once
// What a command of the page answers.

#include <nlohmann/json.hpp>
#include <variant>

#include "shell/file_table.hpp"

namespace dreva::shell {

/// A JSON answer, or raw bytes that the transport hands to the page as they are.
using CommandAnswer = std::variant<nlohmann::json, Bytes>;

}  // namespace dreva::shell
