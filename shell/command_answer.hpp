#pragma once
// What a command of the page answers.

#include "shell/bridge.hpp"

namespace dreva::shell {

/// A JSON answer, or raw bytes that the transport hands to the page as they are: the bridge's
/// answer.
using CommandAnswer = Answer;

}  // namespace dreva::shell
