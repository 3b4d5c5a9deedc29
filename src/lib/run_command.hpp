#pragma once
// The child-process runner behind the own command `run_command`.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/result.hpp"

namespace dreva::startup {

/// The answer of a run whose child ended by itself.
struct CommandOutput {
  std::string stdout_text;
  std::string stderr_text;
  /// The exit code; nothing for a child ended by a signal.
  std::optional<std::int32_t> code;
};

/// The decoded argument record of `run_command`.
struct RunCommandArgs {
  std::string command;
  std::vector<std::string> args;
  std::string cwd;
  std::uint64_t timeout_ms = 0;
};

/// Knobs of the runner that tests tighten; the defaults are the program's.
struct RunnerOptions {
  /// The most one output stream may bring: past it the child is ended and the run fails,
  /// before the host's memory suffers.
  std::size_t stream_limit = std::size_t{16} << 20;
  /// How long the readers may still drain after the child exited: a process the child left
  /// behind (an upload tool's daemon) may hold the pipes open for ever.
  std::chrono::milliseconds reader_grace{1000};
};

/// Decodes {command, args, cwd, timeoutMs} in that order; the first bad key fails with
/// "invalid args `KEY` for command `run_command`: REASON".
shell::Result<RunCommandArgs> decode_run_command_args(const nlohmann::json& args);

/// Starts the child, drains both pipes, watches it until it ends or the time-out passes.
/// Blocks its thread for as long as the child runs: give it a thread of its own.
shell::Result<CommandOutput> run_command_worker(RunCommandArgs request,
                                                const RunnerOptions& options = {});

/// {"stdout":...,"stderr":...,"code":N|null}, compact, keys in that order.
std::string serialize_command_output(const CommandOutput& output);

/// The absolute program a command names: a name with "/" relative to the host's working
/// folder, a bare name searched on `path_variable` (empty and "." entries skipped).
std::optional<std::string> resolve_program(const std::string& command,
                                           const char* path_variable);

}  // namespace dreva::startup
