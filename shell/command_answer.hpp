#pragma once
// What a command of the page answers.

#include <variant>

#include <nlohmann/json.hpp>

#include "shell/file_table.hpp"

namespace dreva::shell {

/// A JSON answer, or raw bytes that the transport hands to the page as they are.
using CommandAnswer = std::variant<nlohmann::json, Bytes>;

}  // namespace dreva::shell
